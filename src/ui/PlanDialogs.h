#pragma once

#include <QString>

namespace qx::ui {

class MainWindow;

// File > Import / Export channel plan (CSV). A channel sheet in view narrows
// a plan to its bank; elsewhere every bank goes out, and rows come in to the
// bank their Bank column names. An empty path asks for one, and an export
// from a bank's sheet first whether that bank alone or every bank goes out.
// A path given takes the bank in view.
void importChannelPlan(MainWindow& main, const QString& path = {});
void exportChannelPlan(MainWindow& main, const QString& path = {});

}  // namespace qx::ui
