#pragma once

class QMessageBox;

// Keeps a message box inside its screen: a text too tall for it goes into a scrolling area, so
// the buttons stay on the screen whatever the page wrote. Call before showing the box.
void fitMessageToScreen(QMessageBox *box);
