#pragma once
// TfFind: the modal "Find File" dialog that collects what a file search looks for: a name
// text with the session's earlier texts, case and whole name, and in its advanced part the
// attributes, a size class or a size in KB, and a date range. It keeps the criteria in the
// Find section of the settings: every show loads them, only Find stores them (Cancel leaves
// them as they were). The main window's search takes a copy of the criteria (Criteria) when
// it starts; the test of a found file against them is TFindMatcher's.
#include "engine/e_uFindCriteria.h"

#include <QDialog>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfFind : public QDialog {
    Q_OBJECT
public:
    explicit TfFind(QWidget *Parent = nullptr);
    ~TfFind() override;

    // The advanced part is shown.
    bool blnAdvanced = false;

    QLabel *lblText = nullptr;
    QComboBox *cmbText = nullptr;  // the name text; its list: earlier texts, newest first
    QCheckBox *cbCaseSensitive = nullptr, *cbWholeWords = nullptr;
    QPushButton *btnFind = nullptr, *btnCancel = nullptr, *btnAdvanced = nullptr, *btnHelp = nullptr;
    QAction *actHelp = nullptr;  // also F1
    QFrame *bvlAdvanced = nullptr;
    QGroupBox *gbProperties = nullptr, *gbSize = nullptr, *gbDate = nullptr;
    QCheckBox *cbHidden = nullptr, *cbSystem = nullptr;
    QCheckBox *cbSize = nullptr;
    QRadioButton *rbtnSmall = nullptr, *rbtnNotBig = nullptr, *rbtnBig = nullptr, *rbtnSpecifySize = nullptr;
    QComboBox *cmbAtLeast = nullptr;
    QSpinBox *edSize = nullptr;  // the size in KB with its up-down arrows, 0 to 32767
    QCheckBox *cbDate = nullptr;
    QComboBox *cmbCreated = nullptr;
    QRadioButton *rbtnLastWeek = nullptr, *rbtnLastMonth = nullptr, *rbtnLastYear = nullptr,
                 *rbtnSpecifyDate = nullptr;
    QDateEdit *dtpFrom = nullptr, *dtpTo = nullptr;
    QLabel *lblFrom = nullptr, *lblTo = nullptr;

    // Shows or hides the advanced part; the button's arrows point the way it will go, on
    // the side the text is read from.
    void SetAdvanced(bool Value);
    // Copies the Find settings into the controls (true) or the controls into the settings.
    void ApplySettings(bool ToControls);
    // Captions from the loaded language (the Advanced button takes its own at the next show).
    void ChangeLanguage();
    // What the controls ask for now, for a search that runs today.
    TFindCriteria Criteria() const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void btnFindClick();
    void SizeClick();
    void DateClick();
    static void CheckRadio(QButtonGroup *Group, int Id);

    QButtonGroup *FSizeGroup = nullptr, *FDateGroup = nullptr;
    int FLanguageHook = -1;
};

// The one find dialog, made with the main window (nullptr before and after).
extern TfFind *fFind;
