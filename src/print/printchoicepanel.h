#pragma once

#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QSizeF>
#include <QWidget>

#include <optional>

#include "printrequest.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The choices beside the print preview: printer, copies, pages, paper, orientation, duplex,
// zoom and the direct-print check box, each one Alt+letter away. It holds the user's choices;
// the preview decides what they mean for its PDF.
class PrintChoicePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintChoicePanel)

public:
    explicit PrintChoicePanel(QWidget *parent);
    ~PrintChoicePanel() override;

    // The paper of a document whose first page is firstPage (points). Offered papers and the
    // orientation follow requested when changeable; otherwise both show the document's own and
    // cannot change (setByDocument says the page chose it).
    void showPaper(const QSizeF &firstPage, const QPageLayout &requested, bool changeable,
                   bool setByDocument);
    // Lists the printers, the one whose paper fits firstPage (points) chosen; false when there
    // is none.
    bool fillPrinters(const QSizeF &firstPage);
    // requested with the paper and orientation chosen now.
    QPageLayout wantedLayout(const QPageLayout &requested) const;

    // The pages typed, as parsePageRanges gives them; an invalid entry is marked in the field.
    std::optional<QList<QPair<int, int>>> pageRanges(int pageCount) const;
    // Marks the page field when its text names pages the document does not have.
    bool checkPageRange(int pageCount);
    QString printer() const; // empty when there is none
    int copies() const;
    DuplexMode duplex() const;
    // Copies, pages, duplex and the direct-print box can change (not while a job is sent).
    void setJobChoicesEnabled(bool enabled);

    // The direct-print check box for paper of sizeMm, ticked when chosen; hidden by hide…().
    void showDirectChoice(const QSizeF &sizeMm, bool chosen);
    void hideDirectChoice();
    bool offersDirectChoice() const;
    bool directChosen() const;

signals:
    void paperChanged(); // the paper or the orientation
    void zoomChanged(qreal zoom); // 0 fits the width
    void printableChanged(); // the pages typed or the printer

private:
    QComboBox *m_printer;
    QSpinBox *m_copies;
    QLineEdit *m_range;
    QComboBox *m_paper;
    QComboBox *m_orientation;
    QComboBox *m_duplex;
    QComboBox *m_zoom;
    QCheckBox *m_direct;
};
