// The window's pictures: every index draws something, and a mark stays in its
// corner.
#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace qx::ui {
namespace {

QImage render(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Some pixel is drawn, and not every pixel is: a picture, not a blank or a
// filled square.
void expectPicture(const QIcon& icon, int size, const char* what, int index) {
    SCOPED_TRACE(testing::Message() << what << ' ' << index << " at " << size << " px");
    ASSERT_FALSE(icon.isNull());
    const QImage image = render(icon, size);
    ASSERT_EQ(image.size(), QSize(size, size));
    int opaque = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++opaque;
    EXPECT_GT(opaque, 0);
    EXPECT_LT(opaque, size * size);
}

TEST(Icons, EveryTreePictureDrawsAtSmallAndLargeSizes) {
    for (int i = 0; i < kTreeIconCount; ++i)
        for (int size : {16, 48})
            expectPicture(treeIcon(i), size, "tree", i);
}

TEST(Icons, EveryToolbarPictureDrawsAtSmallAndLargeSizes) {
    for (int i = 0; i < kToolbarIconCount; ++i)
        for (int size : {16, 48})
            expectPicture(toolbarIcon(i), size, "toolbar", i);
}

TEST(Icons, TheApplicationIconDraws) {
    expectPicture(appIcon(), 48, "app", 0);
}

TEST(Icons, AnIndexOutsideTheSetGivesNoPicture) {
    EXPECT_TRUE(treeIcon(-1).isNull());
    EXPECT_TRUE(treeIcon(kTreeIconCount).isNull());
    EXPECT_TRUE(toolbarIcon(kToolbarIconCount).isNull());
}

// A mark covers the bottom-right 9 of 16 units and leaves the rest of the
// picture under it as it was.
TEST(Icons, AMarkChangesOnlyTheBottomRightCorner) {
    const QIcon base = treeIcon(7);
    for (int mark : {kTreeMarkWarning, kTreeMarkError}) {
        for (int size : {16, 48}) {
            SCOPED_TRACE(testing::Message() << "mark " << mark << " at " << size << " px");
            const QImage before = render(base, size);
            const QImage after = render(withMark(base, mark, size), size);
            ASSERT_EQ(after.size(), before.size());
            const int corner = size * 7 / 16;
            int changed = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    if (before.pixel(x, y) == after.pixel(x, y)) continue;
                    ++changed;
                    EXPECT_TRUE(x >= corner && y >= corner) << "pixel " << x << ',' << y;
                }
            }
            EXPECT_GT(changed, size * size / 16);
        }
    }
}

TEST(Icons, OnlyTheMarksAreLaidOverAPicture) {
    const QIcon base = treeIcon(2);
    EXPECT_EQ(render(withMark(base, 3, 16), 16), render(base, 16));
}

}  // namespace
}  // namespace qx::ui
