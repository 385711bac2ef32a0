#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The small bar a window shows after a print went straight to the printer chosen for its paper:
// where it went, and a button that brings the preview back (the caller also forgets the choice).
// The owner places it (over the top of its view) and keeps it.
class DirectPrintNotice final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectPrintNotice)

public:
    explicit DirectPrintNotice(QWidget *parent);

    // Shows text (directPrintNotice or directPrinterGoneNotice); withPreviewButton offers the
    // preview again.
    void showNotice(const QString &text, bool withPreviewButton);

signals:
    // The user wants the preview back for the last direct print, and that paper's choice undone.
    void previewRequested();

private:
    QLabel *m_text = nullptr;
    QPushButton *m_preview = nullptr;
};
