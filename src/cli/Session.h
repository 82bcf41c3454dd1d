#pragma once

#include <memory>
#include <string>

#include "app/AppItemOperations.h"
#include "cli/Commands.h"
#include "cli/OpenImage.h"
#include "formats/FCacheLists.h"
#include "overlay/CellParser.h"
#include "overlay/SelList.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemCellChecker.h"
#include "sheets/ItemHandler.h"
#include "sheets/ModelTree.h"

namespace qx::cli {

// Where the command line stands: a bank of channels (or none) as an open
// channel sheet would tell the item handler.
class FixedSheetContext : public SheetContext {
public:
    RecordRange bank;
    RecordRange group;
    RecordRange currentBank() override { return bank; }
    RecordRange currentGroup() override { return group; }
};

// An image opened with everything its sheets need, as the desktop program
// holds it.
struct Session {
    explicit Session(Context& context)
        : ctx(context),
          opened(context),
          parser(context.texts),
          cache(context.texts, parser),
          lists(cache),
          app(opened.images, opened.models, context.texts, context.screen),
          handler(opened.images.main(), context.texts, lists, sheets, app),
          checker(handler) {}

    int open(const std::string& path) { return opened.open(path); }
    int kind() const { return opened.models.kind(); }
    cmcEeprom& image() { return opened.images.main(); }

    // A sheet of the image; a channel sheet shows the channels of `bank`,
    // the repeater site sheet the repeaters of group `bank`.
    HeadlessSheet build(const cmcSheetDescriptor& d, int bank);
    // The model tree, bank nodes named by the banks' names.
    std::unique_ptr<ModelTree> tree();

    Context& ctx;
    OpenedImage opened;
    cmcCellParser parser;
    cmcFCache cache;
    FCacheSelectionLists lists;
    AppItemOperations app;
    FixedSheetContext sheets;
    ItemHandler handler;
    ItemCellChecker checker;
};

}  // namespace qx::cli
