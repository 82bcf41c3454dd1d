/*
 * Records undo steps by copying the image when the outermost action begins and, when it ends,
 * comparing that copy with the image to keep only the differing byte runs, each with its old and
 * new bytes side by side. undo and redo copy one side of a step back into the image and move the
 * step between the done deque and the undone vector, and a newly recorded step drops everything
 * undone. A generation counter, bumped by clear, lets end skip recording when the image was
 * replaced during the action. trim holds the done list within the step and byte limits, dropping
 * the oldest steps first.
 */
#include "sheets/EditHistory.h"

#include <cstring>

#include "image/Eeprom.h"

namespace qx {
namespace {

// Equal bytes shorter than this between two changes join them into one run:
// a run costs more to keep than a few bytes.
constexpr std::int32_t kJoinGap = 16;
// record compares this many bytes at once with one memcmp, so unchanged stretches of the image are
// passed over in blocks instead of byte by byte.
constexpr std::int32_t kBlock = 64;

}  // namespace

EditHistory::EditHistory(cmcEeprom& image) : EditHistory(image, Limits{}) {}

EditHistory::EditHistory(cmcEeprom& image, Limits limits) : image_(image), limits_(limits) {}

EditHistory::~EditHistory() = default;

void EditHistory::begin() {
    // Only the outermost begin takes the copy; a nested one just counts, and its end just
    // uncounts.
    if (depth_++ > 0) return;
    const std::int32_t n = image_.size();
    // The buffer is reused from action to action unless the image's size changed.
    if (!before_ || beforeSize_ != n) {
        before_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(n));
        beforeSize_ = n;
    }
    if (n > 0) std::memcpy(before_.get(), image_.bytes(), static_cast<std::size_t>(n));
    // If clear runs before the matching end, generation_ moves past this value and end records
    // nothing.
    actionGeneration_ = generation_;
}

void EditHistory::end() {
    // An end without a begin is ignored, and only the end that closes the outermost action
    // records.
    if (depth_ == 0 || --depth_ > 0) return;
    // An action that loaded another image (File Open from a menu cell) has
    // nothing to undo on it.
    if (actionGeneration_ != generation_ || beforeSize_ != image_.size()) return;
    record();
}

bool EditHistory::record() {
    const std::uint8_t* a = before_.get();
    const std::uint8_t* b = image_.bytes();
    const std::int32_t n = beforeSize_;
    Step step;
    std::int32_t i = 0;
    while (i < n) {
        if (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) {
            i += kBlock;
            continue;
        }
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        const std::int32_t start = i;
        std::int32_t last = i;
        // A run grows while the next difference lies within kJoinGap of the last one found. With
        // differences at 10 and 26, the scan reaches 26 (26-10=16), so the run is {10, 17}. With
        // differences at 10 and 30, it stops at 27, giving run {10, 1}, and the scan resumes at 11
        // and finds 30 as a run of its own.
        for (std::int32_t j = i + 1; j < n && j - last <= kJoinGap; ++j)
            if (a[j] != b[j]) last = j;
        step.runs.push_back({start, last - start + 1});
        i = last + 1;
    }
    if (step.runs.empty()) return false;
    // Each run's bytes go into data as its length bytes before, then its length bytes after; apply
    // walks data in exactly this order.
    for (const Run& r : step.runs) {
        step.data.insert(step.data.end(), a + r.address, a + r.address + r.length);
        step.data.insert(step.data.end(), b + r.address, b + r.address + r.length);
    }
    step.number = ++numbered_;
    step.data.shrink_to_fit();
    step.runs.shrink_to_fit();
    // A new step makes the redo list meaningless, so its steps and their bytes are dropped.
    for (const Step& s : undone_)
        bytes_ -= s.size();
    undone_.clear();
    bytes_ += step.size();
    done_.push_back(std::move(step));
    trim();
    return true;
}

void EditHistory::apply(const Step& step, bool after, std::uint8_t* target) {
    std::size_t at = 0;
    for (const Run& r : step.runs) {
        // The before half of a run starts at `at` and the after half follows it; `at` then
        // advances past both halves.
        const std::uint8_t* source = step.data.data() + at + (after ? r.length : 0);
        std::memcpy(target + r.address, source, static_cast<std::size_t>(r.length));
        at += 2 * static_cast<std::size_t>(r.length);
    }
}

bool EditHistory::joinLast(std::uint64_t number) {
    // Joining is refused inside an action and unless the second-to-last step is the one asked for.
    if (depth_ > 0 || done_.size() < 2 || done_[done_.size() - 2].number != number) return false;
    // The image before both, rebuilt from the image after both.
    const std::int32_t n = image_.size();
    if (n != beforeSize_) return false;
    // The image before both steps is rebuilt by copying the current image and unapplying the
    // newest step, then the one before it. record then compares it with the current image and
    // stores one step under a new number.
    std::memcpy(before_.get(), image_.bytes(), static_cast<std::size_t>(n));
    for (int i = 0; i < 2; ++i) {
        apply(done_.back(), false, before_.get());
        bytes_ -= done_.back().size();
        done_.pop_back();
    }
    // Both may have cancelled out.
    record();
    return true;
}

bool EditHistory::fits(const Step& step) const {
    for (const Run& r : step.runs)
        if (!image_.contains(r.address) || r.address + r.length > image_.size()) return false;
    return true;
}

bool EditHistory::undo() {
    if (!canUndo()) return false;
    if (!fits(done_.back())) {
        // A step that no longer fits drops the whole history, since every other step was made on
        // the same image.
        clear();
        return false;
    }
    apply(done_.back(), false, image_.bytes());
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return true;
}

bool EditHistory::redo() {
    if (!canRedo()) return false;
    if (!fits(undone_.back())) {
        clear();
        return false;
    }
    apply(undone_.back(), true, image_.bytes());
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return true;
}

void EditHistory::clear() {
    // Bumping the generation makes an action still open while clear runs record nothing when it
    // ends.
    ++generation_;
    done_.clear();
    undone_.clear();
    bytes_ = 0;
}

void EditHistory::setLimits(Limits limits) {
    limits_ = limits;
    trim();
}

void EditHistory::trim() {
    // The newest step stays even when it alone is over the bound: the
    // action the user just made can always be undone.
    while (done_.size() > 1 && (done_.size() > limits_.steps || bytes_ > limits_.bytes)) {
        bytes_ -= done_.front().size();
        done_.pop_front();
    }
    // A step limit of zero also removes the one step the loop keeps, so no history is kept at all.
    if (limits_.steps == 0 && !done_.empty()) {
        bytes_ -= done_.front().size();
        done_.pop_front();
    }
}

}  // namespace qx
