#include "app/TfrmAbout.h"

#include "common/BuildInfo.h"
#include "common/NamedControl.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ProgramIcon(new QLabel(this)), ProductName(new QLabel(QCoreApplication::applicationName(), this)),
      lblVersionCaption(new QLabel(QStringLiteral("Version"), this)),
      lblVersion(new QLabel(QString::fromStdString(AppVersion()), this)),
      lblBuiltCaption(new QLabel(QStringLiteral("Built"), this)),
      lblBuildTimestamp(new QLabel(QString::fromStdString(BuildTimestamp()), this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("About"));
    setObjectName(QStringLiteral("frmAbout"));
    ProgramIcon->setFixedSize(65, 57);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Named(ProgramIcon, "ProgramIcon");
    Named(ProductName, "ProductName");
    Named(lblVersionCaption, "lblVersionCaption");
    Named(lblVersion, "lblVersion");
    Named(lblBuiltCaption, "lblBuiltCaption");
    Named(lblBuildTimestamp, "lblBuildTimestamp");
    Named(OKButton, "OKButton");
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblBuildTimestamp->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout;
    grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(lblVersionCaption, 1, 1);
    grid->addWidget(lblVersion, 1, 2);
    grid->addWidget(lblBuiltCaption, 2, 1);
    grid->addWidget(lblBuildTimestamp, 2, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);

    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    setFixedSize(sizeHint().expandedTo(QSize(298, 213)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
