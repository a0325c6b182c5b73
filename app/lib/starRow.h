#pragma once

#include "lib/context.h"

#include <QPointer>
#include <QString>
#include <optional>

namespace platform {
class Group;
class Image;
} // namespace platform

namespace vastelo {

/// The star row of a question in the question screen's info strip: `add` of the star store
/// with its drawing. Three faint grey stars (17.5 x 17.5r) side by side at the left end of the
/// strip, and over them the question's earned stars in colour, from the left; after a gain
/// the coloured stars start at 1.3 times their size and shrink back in 500 ms.
///
/// One row at a time: drawing a row removes the row this object drew before. The rows belong
/// to the group they are drawn into; the object only remembers the last one.
class StarRow {
public:
    /// Applies `change` to the stars of `N` (saveProgress::add: +1, -1, or 0 / nothing to
    /// draw only), draws the row into `group` with its stars' centres at height `y`, and
    /// returns by how much the question's stars changed.
    int add(Context &ctx, const QString &N, std::optional<double> change, platform::Group *group,
            double y);

    /// The row drawn last, while it exists.
    platform::Group *row() const { return m_row; }

    /// The star picture of the chosen style: "images/star" + (2 x `starType` + 1) + ".png",
    /// the first style when that picture is missing.
    static QString starPicture(Context &ctx);

private:
    QPointer<platform::Group> m_row;
};

} // namespace vastelo
