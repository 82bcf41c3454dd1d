/*
 * Builds a Document over the fixture's own texts, fake screen and settings, and resets it to a
 * model's factory image. Given a bus, it listens on it and answers the current-bank and
 * current-group queries with record ranges from the image, for the bank and group last opened
 * through openBank and openGroup. errors() takes the OK-only boxes out of the fake screen's
 * record.
 */
#include "support/TestDocument.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "image/Banks.h"
#include "items/ChannelBanks.h"

namespace qx::test {

TestDocument::TestDocument(ModelKind kind, cmcEvMan* bus) : doc(texts, screen, settings, bus) {
    texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL");
    // Registered before useKind, so queries sent while the first sheet opens are already answered.
    if (bus) bus->registerListener(&TestDocument::onBus, this);
    useKind(kind);
}

TestDocument::~TestDocument() {
    // The bus is not kept here, so it is asked of the document.
    if (doc.bus()) doc.bus()->unregisterListener(&TestDocument::onBus, this);
}

void TestDocument::onBus(void* self, const BusMessage& m) {
    auto* t = static_cast<TestDocument*>(self);
    const cmcEeprom& image = t->doc.image();
    // A bank or group outside 0..kBanks-1, such as the -1 that means no repeater window, gets no
    // reply.
    if (m.type() == busmsg::kQueryCurrentBank && t->bank_ >= 0 && t->bank_ < kBanks)
        BusSheetContext::reply(*t->doc.bus(), bankRange(image, t->bank_));
    else if (m.type() == busmsg::kQueryCurrentGroup && t->group_ >= 0 && t->group_ < kBanks)
        BusSheetContext::reply(*t->doc.bus(), repeaterGroupRange(image, t->group_));
}

void TestDocument::useKind(ModelKind kind) {
    doc.changeModel(kind, false);
    doc.image().copyFrom(doc.initialImage());
    doc.markLoaded();
    openBank(0);
    openGroup(-1);
}

void TestDocument::openBank(int bank) {
    // bank_ is set before the document opens the bank, so a query sent during the opening sees the
    // new one.
    doc.openBank(bank_ = bank);
}

void TestDocument::openGroup(int group) {
    doc.openGroup(group_ = group);
}

std::vector<std::string> TestDocument::errors() {
    std::vector<std::string> shown;
    // Only boxes whose buttons are OK alone are removed and returned; questions stay in
    // screen.boxes for the test to inspect.
    std::erase_if(screen.boxes, [&](const FakeScreen::Box& box) {
        if (box.buttons != MsgButtons::Ok) return false;
        shown.push_back(box.text);
        return true;
    });
    return shown;
}

}  // namespace qx::test
