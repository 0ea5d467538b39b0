#include "jsoneditor/TfrmJsonEditorTreeSearchDialog.h"

#include "common/NamedControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmJsonEditorTreeSearchDialog::TfrmJsonEditorTreeSearchDialog(JsonTreeSearch& search,
                                                               std::function<void()> findNext,
                                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      search_(search), findNext_(std::move(findNext))
{
    setWindowTitle(QStringLiteral("Find"));
    setModal(true);
    auto* lblText = new QLabel(QStringLiteral("Find"), this);
    edText = Named(new QLineEdit(this), "edText");
    lblText->setBuddy(edText);
    btnFindNext = Named(new QPushButton(QStringLiteral("Find next"), this), "btnFindNext");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnFindNext->setDefault(true);
    btnCancel->setAutoDefault(false);
    chbWholeWords = Named(new QCheckBox(QStringLiteral("Whole words only"), this), "chbWholeWords");
    chbCaseSensitive = Named(new QCheckBox(QStringLiteral("Case sensitive"), this), "chbCaseSensitive");
    chbBackwards = Named(new QCheckBox(QStringLiteral("Search backwards"), this), "chbBackwards");
    pnlSearchFor = Named(new QWidget(this), "pnlSearchFor");
    cmbSearchFor = Named(new QComboBox(pnlSearchFor), "cmbSearchFor");
    cmbSearchFor->addItems({QStringLiteral("node names and node values"), QStringLiteral("node names only"),
                            QStringLiteral("node values only")});
    auto* searchForLayout = new QHBoxLayout(pnlSearchFor);
    searchForLayout->setContentsMargins(0, 0, 0, 0);
    searchForLayout->addWidget(new QLabel(QStringLiteral("Search for"), pnlSearchFor));
    searchForLayout->addWidget(cmbSearchFor, 1);

    auto* grid = new QGridLayout;
    grid->addWidget(lblText, 0, 0);
    grid->addWidget(edText, 0, 1);
    grid->addWidget(btnFindNext, 0, 2);
    grid->addWidget(chbWholeWords, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
    grid->addWidget(chbCaseSensitive, 2, 1);
    grid->addWidget(chbBackwards, 3, 1);
    grid->setColumnMinimumWidth(1, fontMetrics().averageCharWidth() * 36);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(pnlSearchFor);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnFindNext, &QPushButton::clicked, this, &TfrmJsonEditorTreeSearchDialog::btnFindNextClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmJsonEditorTreeSearchDialog::Execute(bool tree)
{
    const JsonTreeSearch::Params& p = search_.GetParams();
    edText->setText(p.text);
    chbWholeWords->setChecked(p.wholeWords);
    chbCaseSensitive->setChecked(p.caseSensitive);
    chbBackwards->setChecked(p.backwards);
    cmbSearchFor->setCurrentIndex(p.searchFor);
    pnlSearchFor->setVisible(tree);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edText->selectAll();
    edText->setFocus();
    exec();
}

void TfrmJsonEditorTreeSearchDialog::btnFindNextClick()
{
    JsonTreeSearch::Params p;
    p.text = edText->text();
    p.wholeWords = chbWholeWords->isChecked();
    p.caseSensitive = chbCaseSensitive->isChecked();
    p.backwards = chbBackwards->isChecked();
    p.searchFor = cmbSearchFor->currentIndex();
    search_.SetParams(p);
    findNext_();
}

void TfrmJsonEditorTreeSearchDialog::keyPressEvent(QKeyEvent* event)
{
    // F3 anywhere in the dialog: the controls pass it on to here.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        btnFindNextClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
