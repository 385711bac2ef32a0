#include "steadyicons.h"

#include <QApplication>
#include <QStyleOption>

QIcon SteadyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                    const QWidget *widget) const
{
    // Qt's styles read only the layout direction from the option (arrows point the other way
    // right to left); the widget does not change the icon.
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const quint64 key = (quint64(quint32(standardIcon)) << 1) | quint64(rightToLeft);
    if (const auto it = m_icons.constFind(key); it != m_icons.cend())
        return *it;
    QIcon icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    m_icons.insert(key, icon);
    return icon;
}

void keepStandardIconsSteady()
{
    QApplication::setStyle(new SteadyIconStyle);
}
