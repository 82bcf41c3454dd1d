#pragma once

// The memory of a hand-held conventional radio holding one channel, as a
// radio on a cable gives it: the tests of a clone against a virtual radio
// tell by the channel's name which image the radio holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/IdentityBlock.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

namespace qx::test {

inline cmcEeprom oneChannelRadio(const char* name) {
    cmcEeprom memory;
    EXPECT_EQ(sim::loadFactoryMemory(ModelKind::Lmr, memory), 0);
    unpackImage(memory, ModelKind::Lmr);
    memory.SetByte(0x16D6C + 1, 1);  // bank 0 holds one channel
    FieldAccess ch(memory.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setValue(FieldId::Mch_FreqR, 151625000);
    ch.setValue(FieldId::Mch_FreqT, 151625000);
    ch.setText(FieldId::Mch_Text, name);
    ch.store();
    EXPECT_FALSE(packImage(memory, ModelKind::Lmr, PackMode::File));
    return memory;
}

// The name of the first channel of such a radio's memory.
inline std::string firstChannelName(cmcEeprom image) {
    unpackImage(image, ModelKind::Lmr);
    FieldAccess ch(image.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    return ch.text(FieldId::Mch_Text);
}

// Radios holding one channel of that name, one for each serial number (as
// the clone information shows it), started on their own terminals. Fewer
// when one could not start, the reason told as a test failure.
inline std::vector<std::unique_ptr<sim::VirtualRadio>> oneChannelRadios(
    const char* name, const std::vector<std::string>& serials) {
    std::vector<std::string> stored;
    for (const std::string& serial : serials)
        stored.push_back(serialNumberStoredForm(serial).value_or(serial));
    std::string error;
    auto radios = sim::startRadios(oneChannelRadio(name), stored, error);
    EXPECT_EQ(radios.size(), serials.size()) << error;
    return radios;
}

}  // namespace qx::test
