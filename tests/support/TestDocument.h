#pragma once

#include <string>
#include <vector>

#include "app/Document.h"
#include "app/Settings.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"

namespace qx {
class cmcEvMan;
class BusMessage;
}  // namespace qx

namespace qx::test {

// A document on the shipped overlay and factory data, as the programs
// compose one, with a screen that records every message box and answers
// from a script. Given a bus, the document is the desktop program's and the
// fixture answers on it for the sheet a test opens, as the open sheet would.
struct TestDocument {
    explicit TestDocument(ModelKind kind = ModelKind::Lmr, cmcEvMan* bus = nullptr);
    ~TestDocument();
    TestDocument(const TestDocument&) = delete;
    TestDocument& operator=(const TestDocument&) = delete;

    // The factory data of `kind` as the image, as saved, nothing to undo,
    // the channel sheet of bank 0 open.
    void useKind(ModelKind kind);
    // The channel sheet of `bank` (the repeater window of `group`) stands
    // open for cells that do not name theirs; read afresh from the image.
    void openBank(int bank);
    void openGroup(int group);
    RecordRange bank() { return doc.currentBank(); }
    RecordRange group() { return doc.currentGroup(); }

    // The texts of the error boxes (those with OK alone) shown since the
    // last call; the questions stay in `screen`.
    std::vector<std::string> errors();
    // The error box of an overlay key, shown once.
    std::vector<std::string> error(const char* key) { return {texts.message(key)}; }

    cmcGTex texts;
    FakeScreen screen;
    Settings settings;
    Document doc;

private:
    static void onBus(void* self, const BusMessage& message);
    int bank_ = 0;
    int group_ = -1;
};

}  // namespace qx::test
