#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The application style as Qt would choose it, except that each standard icon (a file
// dialog's folder and file icons, its navigation buttons, a button box's Save and Cancel, a
// message box's warning) is made once and then handed out again. Qt's style builds a new icon
// from its images on every call, and Qt caches the scaled pixmaps it draws of an icon under
// that icon's identity: every save dialog of a day would add its whole set of icons to the
// pixmap cache anew. The icons are those of the icon theme in use when each is first asked
// for.
class SteadyIconStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SteadyIconStyle)

public:
    SteadyIconStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    mutable QHash<quint64, QIcon> m_icons;
};

// Makes SteadyIconStyle the application's style; call once the application object exists,
// before the first window.
void keepStandardIconsSteady();
