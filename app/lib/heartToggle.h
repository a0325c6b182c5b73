#pragma once

#include "lib/context.h"

#include <QPointer>
#include <QString>

namespace platform {
class Group;
class Image;
} // namespace platform

namespace vastelo {

/// The heart toggle of a question in the info strip: `addBtn` of the heart store with its
/// drawing. The outline heart "images/heart.png" and the filled heart "images/heart1.png"
/// (tinted with the theme colour), 27 x 22.14r, at (x, y + 1), under a transparent button of
/// 30.24 x 30r. A tap toggles the heart in "pastExam.json".
///
/// One toggle at a time: drawing it again (for another question, or after the quiz set the
/// heart itself) removes the one drawn before. The toggle belongs to the group it is drawn
/// into; this object only remembers it.
class HeartToggle {
public:
    /// Draws the toggle of `N` into `group` at (x, y), its state read from "pastExam.json".
    void addBtn(Context &ctx, const QString &N, platform::Group *group, double x, double y);

    /// The toggle drawn last, while it exists, and whether its filled heart shows.
    platform::Group *toggle() const { return m_toggle; }
    bool showsHeart() const;

private:
    QPointer<platform::Group> m_toggle;
    QPointer<platform::Image> m_filled, m_outline;
};

} // namespace vastelo
