#pragma once

class QMessageBox;
class QString;
class QWidget;

// Keeps a message box inside its screen: a text too tall for it goes into a scrolling area, so
// the buttons stay on the screen whatever the page wrote. Call before showing the box.
void fitMessageToScreen(QMessageBox *box);

// The caption of every dialog a page asks for: the application's title.
QString dialogCaption();
// Gives such a dialog the application's title as caption and the application's icon.
void decorateDialog(QWidget *dialog);
