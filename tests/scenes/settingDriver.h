#pragma once

// Driving the settings screen and what it leads to from tests: its rows lie in a scroll view,
// and the lower ones sit below the screen's edge until the rows are scrolled; the feedback
// form is a page of a real server on loopback.

#include "harness/harness.h"
#include "platform/widgets/scrollview.h"
#include "scenes/setting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace vastelo::test {

using Files = std::vector<std::pair<QString, QByteArray>>;

/// A start with a category already chosen, so that the book list opens first.
inline Harness::Options settingOptions(Files files, platform::Profile profile)
{
    Harness::Options o;
    o.profile = profile;
    o.files = std::move(files);
    o.files.push_back({"select0", QByteArray("丙級檢定題庫")});
    return o;
}

/// Boots to the book list and opens the settings by the gear.
inline void openSettings(Harness &h)
{
    h.advance(500);
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("settingButton"));
    ASSERT_EQ(h.currentScene(), "setting");
}

inline SettingScene *settingScene(Harness &h)
{
    return qobject_cast<SettingScene *>(h.composer().scene("setting"));
}

/// Scrolls the rows so that row `n` is in view and taps its button. False when the settings
/// screen or the row is not shown.
inline bool tapSettingRow(Harness &h, int n)
{
    const QString name = QStringLiteral("settingRow%1").arg(n);
    platform::ScrollView *scroll = settingScene(h) ? settingScene(h)->scrollView() : nullptr;
    platform::DisplayObject *row = h.find(name);
    if (!scroll || !row)
        return false;
    const double bottom = row->contentBounds().bottom();
    if (bottom > 470)
        scroll->setContentPosition(scroll->contentPosition() - (bottom - 440));
    h.advance(16);
    return h.tap(name);
}

/// The feedback form page on loopback, counted on the server's own thread.
struct FormServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> hits{0};

    FormServer()
    {
        server.Get(
            "/forms/feedback.html", [this](const httplib::Request &, httplib::Response &res) {
                ++hits;
                res.set_content("<!doctype html><meta charset=utf-8><title>意見回饋表單</title>"
                                "<body style='font-family:sans-serif;margin:16px'>"
                                "<h3>意見回饋</h3><p>有任何建議或發現題目錯誤，歡迎告訴我們。</p>"
                                "<form><textarea name=m rows=6 style='width:100%'></textarea>"
                                "<p><button>送出</button></p></form>",
                                "text/html; charset=utf-8");
            });
        server.set_keep_alive_max_count(1); // stopping never waits for an idle connection
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~FormServer()
    {
        server.stop();
        thread.join();
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/forms/feedback.html").arg(port);
    }
};

} // namespace vastelo::test
