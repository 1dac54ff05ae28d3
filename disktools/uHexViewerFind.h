#pragma once
// TfrmHexViewerFind: the hex viewer's drop-down find panel: the text (with its history) or
// hex bytes, case, whole words and direction. Find fires OnFind; Cancel and leaving the panel
// fire OnClose. It looks dropped over the window: PrepareInfo paints its background from the
// window's pixels under it, shaded into a soft 6-pixel shadow around a menu-coloured inner
// area that holds the controls.
#include "disktools/uHexSearch.h"

#include <QFrame>
#include <QImage>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TfrmHexViewerFind : public QFrame {
    Q_OBJECT
public:
    explicit TfrmHexViewerFind(QWidget *Parent = nullptr);

    THexViewerFindOptions FindOptions() const;
    void ChangeLanguage();
    // Paints the background from bmpBack, the window's pixels under the panel's rectangle.
    void PrepareInfo(const QImage &bmpBack);
    // The painted background (null before PrepareInfo).
    const QImage &Background() const { return FBack; }

    std::function<void()> OnFind;
    std::function<void()> OnClose;

    QLabel *lblText = nullptr;
    QComboBox *cmbText = nullptr;
    QRadioButton *rbtnText = nullptr, *rbtnHexData = nullptr;
    QCheckBox *cbCaseSensitive = nullptr, *cbWholeWords = nullptr;
    QGroupBox *gbDirection = nullptr;
    QRadioButton *rbDirectionUp = nullptr, *rbDirectionDown = nullptr;
    QPushButton *btnFind = nullptr, *btnCancel = nullptr;
    // The kind (text or hex bytes) and the direction, each one exclusive group: what the
    // panel shows checked is what FindOptions reads.
    QButtonGroup *grpKind = nullptr, *grpDirection = nullptr;
    enum { kindText = 0, kindHexData = 1 };
    enum { directionDown = 0, directionUp = 1 };

protected:
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void UpdateControls();
    void btnFindClick();

    QImage FBack;
};
