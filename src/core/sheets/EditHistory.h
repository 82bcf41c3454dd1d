#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qx {

class cmcEeprom;

// Undo and redo of the user's actions on the memory image. A step is what one
// action changed, kept as the runs of bytes that differ before and after it,
// so that a cell edit costs a few bytes and even a whole-image change no more
// than two images. Actions nest: only the outermost one makes a step, and an
// action that changed nothing makes none. The history is bounded by a number
// of steps and of bytes; the oldest steps go first.
class EditHistory {
public:
    struct Limits {
        std::size_t steps = 200;
        std::size_t bytes = std::size_t{16} << 20;
    };

    explicit EditHistory(cmcEeprom& image);
    EditHistory(cmcEeprom& image, Limits limits);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // One user action, from construction to destruction.
    class Action {
    public:
        explicit Action(EditHistory& history) : history_(history) { history_.begin(); }
        ~Action() { history_.end(); }
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        EditHistory& history_;
    };
    void begin();
    void end();
    bool acting() const { return depth_ > 0; }

    bool canUndo() const { return !done_.empty() && depth_ == 0; }
    bool canRedo() const { return !undone_.empty() && depth_ == 0; }
    // False when there is nothing to undo or redo, or an action is running.
    bool undo();
    bool redo();

    // Another image took the place of the one the steps were made on.
    void clear();

    // Every step made gets the next number; 0 is none.
    std::uint64_t lastStep() const { return done_.empty() ? 0 : done_.back().number; }
    // Makes the last step one with the step before it, when that one is
    // step `number`: a key that opened the in-place editor and the text
    // committed from it are one thing the user did. False otherwise.
    bool joinLast(std::uint64_t number);

    void setLimits(Limits limits);
    std::size_t undoCount() const { return done_.size(); }
    std::size_t redoCount() const { return undone_.size(); }
    // The bytes the kept steps hold.
    std::size_t bytes() const { return bytes_; }

private:
    struct Run {
        std::int32_t address = 0;
        std::int32_t length = 0;
    };
    // The runs, and their bytes before then after the action, run by run.
    struct Step {
        std::uint64_t number = 0;
        std::vector<Run> runs;
        std::vector<std::uint8_t> data;
        std::size_t size() const { return data.size() + runs.size() * sizeof(Run); }
    };

    bool record();
    static void apply(const Step& step, bool after, std::uint8_t* target);
    // An image of another size than the steps were made on takes none of them.
    bool fits(const Step& step) const;
    void trim();

    cmcEeprom& image_;
    Limits limits_;
    int depth_ = 0;
    // The image as the outermost action found it.
    std::unique_ptr<std::uint8_t[]> before_;
    std::int32_t beforeSize_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t actionGeneration_ = 0;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    std::size_t bytes_ = 0;
    std::uint64_t numbered_ = 0;
};

}  // namespace qx
