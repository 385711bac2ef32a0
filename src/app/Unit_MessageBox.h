#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

namespace Ui {
class TForm_MessageBox;
}

// Where the confirmation dialog goes: centred in a rectangle of the whole desktop's size placed
// at the primary screen's origin. Where that rectangle is not wholly on one monitor (it straddles
// the seam between two, or lies partly on none, as with a monitor left of or above the primary),
// it is centred on `ownerScreen`, the monitor that shows the main window, instead (on the primary
// where that is unknown). Neither coordinate goes above or left of the monitor it is centred on.
QPoint dialogPlacement(QSize dialogSize, const QRect &primaryScreen, const QList<QRect> &screens,
                       const QRect &ownerScreen = {});

// The exit confirmation: a question, 确定 (result 1) and 取消 (result 2, the default and the
// first focus). Keys, in two layers: Tab/Shift+Tab and the arrows move between the buttons and
// Enter without Shift/Ctrl/Alt presses the focused one; then FormKeyDown sees the rest (Escape
// answers 2, Enter with a modifier answers 1) before the focused button (Space clicks on
// release). Closing the window answers 2.
class TForm_MessageBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_MessageBox)

public:
    explicit TForm_MessageBox(QWidget *parent = nullptr);
    ~TForm_MessageBox() override;

    void setMessage(const QString &text);

    // 1 when confirmed, 2 otherwise, also when the loop ended because the application is ending.
    int exec() override;
    void reject() override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormKeyDown(int &key, Qt::KeyboardModifiers shift);
    void setModalResult(int result);
    void moveFocus(int step);

    std::unique_ptr<Ui::TForm_MessageBox> ui;
};

// The confirmation dialog while AskConfirm runs; null otherwise.
extern TForm_MessageBox *Form_MessageBox;

// Shows text in a fresh confirmation dialog and answers whether the user confirmed. The dialog
// is destroyed before this returns, whatever happened. One dialog at a time: a call made while
// one is already up is refused (false) and leaves that dialog alone.
bool AskConfirm(const QString &text);
// The same, calling answered(confirmed) the moment the dialog ends, before its loop returns: what
// the answer starts does not wait behind whatever that loop ran meanwhile (a page dialog that
// came due behind the question). Not called for a refused call.
bool AskConfirm(const QString &text, const std::function<void(bool)> &answered);
