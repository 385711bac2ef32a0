#pragma once

#include <QWebEnginePage>
#include <QWidget>

class BrowserContext;
class TEmbeddedWB;

// A top-level program window for a page that opened a new window (target=_blank, window.open).
// It shares the opener's profile, follows the page's size request and closes on window.close().
class PopupWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupWindow)

public:
    // A window of owner (which may be null) with a view on context's profile.
    PopupWindow(BrowserContext &context, QWidget *owner, QWebEnginePage::WebWindowType type);
    ~PopupWindow() override;

    TEmbeddedWB *view() const { return m_view; }
    // Takes the size (and, the first time, the place) the page asks for, within the screen.
    void requestGeometry(const QRect &geometry);

private:
    TEmbeddedWB *m_view;
    bool m_geometryRequested = false;
};
