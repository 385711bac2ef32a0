#pragma once

#include <QCoreApplication>
#include <QString>

// The application title: task-bar text, main window and dialog caption, error box caption.
inline QString applicationTitle()
{
    return QCoreApplication::translate("TForm_Main", "实验室信息管理系统（LIMS）");
}
