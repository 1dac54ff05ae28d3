/*
 * Parses and formats go-to positions and runs the go-to dialog. Each edit change is parsed: a
 * valid result goes through SetPosition, which clamps at 0, and an invalid one turns the text red
 * and makes Go do nothing through FValid. Arrow keys and the spin arrows call Step, which moves
 * FPosition and then calls Render to rewrite the edit. Render lowers CanEditOnChange while it
 * writes, so its own setText is not parsed back. Toggling hex renders the same position in the
 * other base.
 */
#include "_shared_units/units/widgets/uHexGoTo.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

bool ParseGotoPosition(const QString &Text, bool Hex, std::int64_t &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Value = 0;
        return true;
    }
    // In hex mode no sign or "$" prefix is accepted here; the whole text goes to
    // TryHexToInt64Checked.
    if (Hex)
        return TryHexToInt64Checked(t, Value);
    QString s = t;
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s[0] == u'-';
        s.remove(0, 1);
    }
    std::int64_t v = 0;
    // "$1F", "x1F" and "0x1F" are all read as hex; "0123" matches no prefix and is read as
    // decimal.
    if (s.startsWith(u'$') || s.startsWith(u'x', Qt::CaseInsensitive) || s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        s.remove(0, s.startsWith(u'0') ? 2 : 1);
        if (s.isEmpty() || !TryHexToInt64Checked(s, v))
            return false;
        Value = negative ? -v : v;
        return true;
    }
    if (s.isEmpty())
        return false;
    // Accumulated as a negative number, which reaches the Int64 minimum too.
    std::int64_t acc = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
        const int d = c.unicode() - '0';
        // Guards acc*10 - d >= kMin; truncation toward zero rounds the bound up. With acc at
        // -922337203685477580, digit 8 passes and gives kMin, while digit 9 is rejected.
        if (acc < (kMin + d) / 10)
            return false;
        acc = acc * 10 - d;
    }
    // "9223372036854775808" reaches kMin but cannot be negated, so it fails;
    // "-9223372036854775808" is accepted.
    if (!negative && acc == kMin)
        return false;
    Value = negative ? acc : -acc;
    return true;
}

QString GotoPositionText(std::int64_t Value, bool Hex)
{
    // Hex goes through quint64, so -1 would show as FFFFFFFFFFFFFFFF.
    return Hex ? QString::number(quint64(Value), 16).toUpper() : QString::number(Value);
}

TfHexGoTo::TfHexGoTo(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fHexGoTo"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblPosition = new QLabel(QStringLiteral("Position:"), this);
    edPosition = new QLineEdit(this);
    edPosition->setObjectName(QStringLiteral("edPosition"));
    // The arrows step the position by one; the box itself always stands at 0.
    udPosition = new QSpinBox(this);
    // The box rests at 0; the range lets an arrow move it to ±1, which fires valueChanged.
    udPosition->setRange(-10, 10);
    udPosition->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    udPosition->setFixedWidth(18);
    udPosition->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    cmbBytes = new QComboBox(this);
    cmbBytes->addItems({QStringLiteral("Byte"), QStringLiteral("Sector"), QStringLiteral("Line")});
    cbHex = new QCheckBox(QStringLiteral("Hex mode"), this);
    btnGo = new QPushButton(QStringLiteral("Go"), this);
    btnGo->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *row = new QHBoxLayout;
    row->addWidget(lblPosition);
    row->addWidget(edPosition);
    row->addWidget(udPosition);
    row->addSpacing(16);
    row->addWidget(cmbBytes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGo);
    buttons->addWidget(btnCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(cbHex);
    v->addStretch();
    v->addLayout(buttons);
    resize(349, 137);
    edPosition->installEventFilter(this);
    connect(edPosition, &QLineEdit::textChanged, this, &TfHexGoTo::edPositionChange);
    // The value is reset with signals blocked, so the reset does not re-enter this slot; Step
    // receives ±1.
    connect(udPosition, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 0)
            return;
        {
            const QSignalBlocker b(udPosition);
            udPosition->setValue(0);
        }
        Step(v);
    });
    connect(cbHex, &QCheckBox::toggled, this, &TfHexGoTo::Render);
    connect(btnGo, &QPushButton::clicked, this, [this] {
        // While the text is invalid, Go does nothing and the dialog stays open.
        if (!FValid)
            return;
        SetPosition(FPosition);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ChangeLanguage();
    Render();
}

// For example, -5 becomes 0.
void TfHexGoTo::SetPosition(std::int64_t Value) { FPosition = std::max<std::int64_t>(0, Value); }

int TfHexGoTo::Unit() const { return cmbBytes->currentIndex(); }

void TfHexGoTo::ChangeLanguage()
{
    auto text = [](TLanguageTexts &a, int i, const char *fallback) {
        const QString t = a[i];
        return t.isEmpty() ? QString::fromLatin1(fallback) : t;
    };
    setWindowTitle(text(s_Goto, 0, "Go To"));
    btnGo->setText(text(s_Goto, 1, "Go"));
    lblPosition->setText(text(s_Goto, 2, "Position:"));
    const int index = cmbBytes->currentIndex();
    cmbBytes->setItemText(0, text(s_Goto, 3, "Byte"));
    cmbBytes->setItemText(1, text(s_Goto, 4, "Sector"));
    cmbBytes->setItemText(2, text(s_Goto, 5, "Line"));
    if (index >= 0 && index < cmbBytes->count())
        cmbBytes->setCurrentIndex(index);
    cbHex->setText(text(s_Goto, 6, "Hex mode"));
    btnCancel->setText(text(e_Controls, 1, "Cancel"));
}

void TfHexGoTo::Render()
{
    // Text produced by GotoPositionText always parses, so FValid can be set without parsing.
    CanEditOnChange = false;
    edPosition->setText(GotoPositionText(FPosition, cbHex->isChecked()));
    edPosition->setStyleSheet(QString());
    FValid = true;
    CanEditOnChange = true;
}

void TfHexGoTo::edPositionChange()
{
    if (!CanEditOnChange)
        return;
    std::int64_t v = 0;
    FValid = ParseGotoPosition(edPosition->text(), cbHex->isChecked(), v);
    // When the text is invalid, FPosition keeps the last valid value.
    if (FValid)
        SetPosition(v);
    edPosition->setStyleSheet(FValid ? QString() : QStringLiteral("QLineEdit { color: red; }"));
}

void TfHexGoTo::Step(int Delta)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Only upward steps can overflow, since FPosition is never negative; downward steps such as 0
    // - 10 are clamped to 0 by SetPosition.
    SetPosition(Delta > 0 && FPosition > max - Delta ? max : FPosition + Delta);
    Render();
}

bool TfHexGoTo::eventFilter(QObject *o, QEvent *e)
{
    if (o == edPosition && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            int step = k->key() == Qt::Key_Up ? 1 : -1;
            if (k->modifiers() & Qt::ControlModifier)
                step *= cbHex->isChecked() ? 16 : 10;
            Step(step);
            // Consuming the key keeps the cursor from moving inside the edit.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfHexGoTo::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edPosition->setFocus();
    // With all the text selected, typing replaces the shown position.
    edPosition->selectAll();
}
