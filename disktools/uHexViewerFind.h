#pragma once
// TfrmHexViewerFind: the hex viewer's drop-down find panel: the text (with its history) or
// hex bytes, case, whole words and direction. Find fires OnFind; Cancel and leaving the panel
// fire OnClose.
#include "disktools/uHexSearch.h"

#include <QFrame>
#include <functional>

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

    std::function<void()> OnFind;
    std::function<void()> OnClose;

    QLabel *lblText = nullptr;
    QComboBox *cmbText = nullptr;
    QRadioButton *rbtnText = nullptr, *rbtnHexData = nullptr;
    QCheckBox *cbCaseSensitive = nullptr, *cbWholeWords = nullptr;
    QGroupBox *gbDirection = nullptr;
    QRadioButton *rbDirectionUp = nullptr, *rbDirectionDown = nullptr;
    QPushButton *btnFind = nullptr, *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *) override;

private:
    void UpdateControls();
    void btnFindClick();
};
