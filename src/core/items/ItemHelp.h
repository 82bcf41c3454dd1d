#pragma once

#include <string>

#include "image/Kinds.h"

namespace qx {

class cmcEeprom;
class SelectionLists;

// What the help of an item is found by: a topic table of the help overlay
// and the name to look up in it.
struct HelpName {
    const char* topicKey;
    std::string name;
};

inline constexpr const char* kItemTopics = "GI_AppItem_Topic_ID";
inline constexpr const char* kKeyFunctionTopics = "GI_AppItem_Key_Assign_Topic_ID";

// A programmable key is helped by the function now assigned to it, named by
// its caption in the key-function list; every other item by its own name.
HelpName itemHelpName(int item, const cmcEeprom& image, ModelKind kind, SelectionLists& lists);

}  // namespace qx
