// The pictures the program draws for itself: each shows something, none
// is another's twin, and a theme without the icon gets the drawing.
#include "app/gui/icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace corvane::gui {
namespace {

// Pixels that are not fully transparent.
int PaintedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0;
  return n;
}

QImage Picture(const QIcon& icon, int size) {
  return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DrawnIcons, EveryGlyphIsDrawnAndLooksLikeNoOther) {
  std::vector<QImage> seen;
  for (int i = 0; i <= static_cast<int>(Glyph::Convert); ++i) {
    const auto g = static_cast<Glyph>(i);
    SCOPED_TRACE(i);
    const QImage image = Picture(DrawnIcon(g), 24);
    ASSERT_EQ(image.size(), QSize(24, 24));
    EXPECT_GT(PaintedPixels(image), 24);
    for (const QImage& other : seen) EXPECT_NE(image, other);
    seen.push_back(image);
    // No theme has an icon of this name: the drawing stands in.
    EXPECT_EQ(Picture(ToolIcon("corvane-no-such-icon", g), 24), image);
  }
}

TEST(DrawnIcons, TheProgramIconIsDrawnAtEverySizeItOffers) {
  const QIcon icon = ProgramIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(sizes.contains(QSize(size, size)));
    const QImage image = Picture(icon, size);
    ASSERT_EQ(image.size(), QSize(size, size));
    // The dark frame and the light page fill most of the square.
    EXPECT_GT(PaintedPixels(image), size * size * 3 / 4);
  }
}

}  // namespace
}  // namespace corvane::gui
