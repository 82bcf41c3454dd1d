/*
 * Backs FakeLine with a PortDevice. While a FakeLine lives, the port device factory makes
 * FakeDevices that read the line's input queue and record opens, closes and writes in it. Once the
 * line is marked failed, those devices fail every read and write. The FakeLine constructor saves
 * and replaces the factory, and the destructor puts the saved one back.
 */
#include "support/FakePort.h"

#include "comm/HexText.h"

namespace qx::test {
namespace {

// The installed line; the factory lambda captures nothing, so each device reaches the line through
// this pointer when it is made.
FakeLine* current = nullptr;

class FakeDevice : public PortDevice {
public:
    explicit FakeDevice(FakeLine& line) : line_(line) {}

    PortError open(const std::string& path, const LineSettings& settings) override {
        line_.opens.push_back({path, settings});
        // The device counts as open only when the scripted open result is success, so close()
        // counts a close only after a successful open.
        open_ = line_.openResult == PortError::None;
        return line_.openResult;
    }
    void close() override {
        if (open_) ++line_.closes;
        open_ = false;
    }
    void purge() override { line_.input.clear(); }
    int read(std::uint8_t* buffer, int max) override {
        if (line_.failed) return -1;
        int n = 0;
        // Drains up to `max` bytes from the front of the queue, returning 0 when it is empty.
        while (n < max && !line_.input.empty()) {
            buffer[n++] = line_.input.front();
            line_.input.pop_front();
        }
        return n;
    }
    int write(const std::uint8_t* bytes, int n) override {
        if (line_.failed) return -1;
        std::vector<std::uint8_t> chunk(bytes, bytes + n);
        line_.sent.insert(line_.sent.end(), chunk.begin(), chunk.end());
        line_.writes.push_back(chunk);
        // The bytes are recorded before onWrite runs, so a scripted answer can feed input that the
        // next read returns.
        if (line_.onWrite) line_.onWrite(line_, chunk);
        return n;
    }
    int inputWaiting() override { return line_.failed ? -1 : int(line_.input.size()); }
    int outputWaiting() override { return line_.failed ? -1 : line_.outputQueue; }
    std::string lastErrorText() const override { return line_.failed ? "Input/output error" : ""; }

private:
    FakeLine& line_;
    bool open_ = false;
};

}  // namespace

FakeLine::FakeLine() : previous_(portDeviceFactory()) {
    current = this;
    portDeviceFactory() = [] { return std::make_unique<FakeDevice>(*current); };
}

FakeLine::~FakeLine() {
    portDeviceFactory() = previous_;
    current = nullptr;
}

void FakeLine::feed(const std::vector<std::uint8_t>& bytes) {
    input.insert(input.end(), bytes.begin(), bytes.end());
}

void FakeLine::feed(const std::string& hexText) {
    feed(hexTextToBytes(hexText));
}

}  // namespace qx::test
