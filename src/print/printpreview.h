#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPageLayout>
#include <QPointer>

#include <memory>

#include "printrequest.h"

class PdfPageList;
class PrintChoicePanel;
class PrintSubmitter;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPushButton;
class QTemporaryFile;
class UserChoices;

// The print preview: one finished PDF, drawn a few pages at a time, with the printer, copies,
// pages, paper, orientation and duplex beside it. The PDF it shows is the one it prints.
// A top-level window of its own: it is never the child of a window the page can close.
class PrintPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintPreview)

public:
    // requested is the paper the PDF was asked for; an invalid layout means a PDF taken as it
    // is (a served report), whose paper cannot change.
    PrintPreview(const QByteArray &pdf, const QString &title, const QPageLayout &requested,
                 QWidget *parent = nullptr);
    ~PrintPreview() override;

    // A new PDF for the layout last asked for through layoutRequested().
    void setPdf(const QByteArray &pdf, const QPageLayout &requested);
    // The page that made the PDF can no longer make another (it was closed, or failed): paper
    // and orientation stay as they are; reason, when given, is shown.
    void setRelayoutAvailable(bool available, const QString &reason = {});
    // Offers the direct-print check box, kept in choices under the paper's key: ticked when a
    // printer is chosen for this paper already. Printing with it ticked keeps the printer for
    // the paper, with it unticked forgets the paper's choice; closing keeps what there was.
    void setChoices(UserChoices *choices);
    // A notice the user should read before printing (shown where the job's state is shown).
    void showNotice(const QString &text);

    PdfPageList *pages() const { return m_pages; }
    QPdfDocument *document() const { return m_document; }
    QByteArray pdf() const { return m_pdf; }
    bool paperSetByDocument() const { return m_paperFixed; }
    bool isSubmitting() const;
    QString statusText() const;
    // The key the direct-print choice of this document's paper is kept under (paperKey).
    QString paperChoiceKey() const;

signals:
    // The user chose another paper or orientation: the page should make a new PDF.
    void layoutRequested(const QPageLayout &layout);
    // A print job of this preview ended (it was Done, Failed or Cancelled).
    void jobEnded(PrintOutcome outcome, const QString &reason);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadPdf(const QByteArray &pdf, const QPageLayout &requested);
    void fillPaperChoice();
    void choiceChanged();
    void updatePageLabel(int page);
    void updatePrintable();
    void updateDirectChoice();
    void print();
    void saveAs();
    void showStatus(const QString &text, bool problem);
    QSizeF firstPageSize() const; // in points; empty without pages

    QByteArray m_pdf;
    QString m_title;
    QPageLayout m_requested;
    bool m_paperFixed = false;
    bool m_relayoutAvailable = true;
    bool m_relayoutPending = false;
    bool m_closeWhenDone = false;
    std::unique_ptr<QBuffer> m_buffer;
    QPdfDocument *m_document;
    PdfPageList *m_pages;
    PrintChoicePanel *m_choicePanel;
    QPointer<UserChoices> m_choices;
    QLabel *m_pageLabel;
    QLabel *m_status;
    QPushButton *m_printButton;
    QPushButton *m_saveButton;
    QPushButton *m_closeButton;
    QPointer<PrintSubmitter> m_submitter;
    std::unique_ptr<QTemporaryFile> m_jobFile;
};
