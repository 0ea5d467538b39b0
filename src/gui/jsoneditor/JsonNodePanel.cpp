#include "jsoneditor/JsonNodePanel.h"

#include "common/NamedControl.h"
#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"
#include "jsoneditor/JsonTextView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

const char* const kTypeTexts[] = {"null",   "integer", "unsigned int", "float point",
                                  "string", "boolean", "array",        "object"};

// Marks the stray bytes of a field's text as the views mark them. A line edit takes character
// formats only as an input method's, relative to the cursor; they go with the next such event.
void MarkStrayBytes(QLineEdit* field, const std::string& bytes)
{
    const QString decoded = DecodeText(bytes);
    QList<QInputMethodEvent::Attribute> marks;
    QTextCharFormat mark;
    mark.setForeground(field->palette().brush(QPalette::Link));
    mark.setUnderlineStyle(QTextCharFormat::DotLine);
    for (qsizetype i = 0; i < decoded.size(); ++i)
        if (StrayByteOf(decoded[i]))
            marks << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                  static_cast<int>(i) - field->cursorPosition(), 1, mark);
    if (marks.isEmpty() && !field->property("strayMarks").toBool())
        return;
    field->setProperty("strayMarks", !marks.isEmpty());
    QInputMethodEvent event(QString(), marks);
    QCoreApplication::sendEvent(field, &event);
}

} // namespace

JsonNodePanel::JsonNodePanel(Apply apply, QWidget* parent) : QWidget(parent), apply_(std::move(apply))
{
    lblType = new QLabel(QStringLiteral("Node type"), this);
    cmbType = Named(new QComboBox(this), "cmbType");
    for (const char* text : kTypeTexts)
        cmbType->addItem(QString::fromLatin1(text));
    cmbType->setCurrentIndex(-1);
    lblName = new QLabel(QStringLiteral("Node name"), this);
    edName = Named(new QLineEdit(this), "edName");
    lblValue = Named(new QLabel(QStringLiteral("Node value"), this), "lblValue");
    edValue = Named(new QLineEdit(this), "edValue");
    cmbBool = Named(new QComboBox(this), "cmbBool");
    cmbBool->addItems({QStringLiteral("false"), QStringLiteral("true")});
    lblType->setBuddy(cmbType);
    lblName->setBuddy(edName);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* control :
         {static_cast<QWidget*>(lblType), static_cast<QWidget*>(cmbType), static_cast<QWidget*>(lblName),
          static_cast<QWidget*>(edName), static_cast<QWidget*>(lblValue), static_cast<QWidget*>(edValue),
          static_cast<QWidget*>(cmbBool)})
        layout->addWidget(control); // the value field and the boolean selector share the last place
    layout->addStretch(1);
    setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    LayoutFor(-1);
    edName->setEnabled(false);
    cmbType->setEnabled(false);

    connect(cmbType, &QComboBox::currentIndexChanged, this, &JsonNodePanel::cmbTypeChange);
    connect(edName, &QLineEdit::textChanged, this, [this] { ApplyPanel(NodePanelSource::Name); });
    connect(edValue, &QLineEdit::textChanged, this, [this] { ApplyPanel(NodePanelSource::Value); });
    connect(cmbBool, &QComboBox::currentIndexChanged, this, [this] { ApplyPanel(NodePanelSource::Bool); });
}

void JsonNodePanel::LayoutFor(int type)
{
    const bool value = type >= JsonInt && type <= JsonString;
    lblValue->setVisible(value || type == JsonBool);
    edValue->setVisible(value);
    cmbBool->setVisible(type == JsonBool);
    lblName->setVisible(true);
    edName->setVisible(true);
}

void JsonNodePanel::Fill(const JsonTreeNode* node)
{
    suppressPanelUpdate_ = true;
    cmbType->setCurrentIndex(-1);
    cmbBool->setCurrentIndex(0);
    edValue->clear();
    edName->clear();
    panelName_.clear();
    panelValue_.clear();
    LayoutFor(-1);
    if (node) {
        const JsonNode& p = node->Payload();
        cmbType->setCurrentIndex(p.type);
        LayoutFor(p.type);
        panelName_ = p.name;
        edName->setText(DisplayText(p.name));
        if (p.type == JsonBool) {
            cmbBool->setCurrentIndex(p.boolValue ? 1 : 0);
        } else {
            std::string value;
            AppendNodeValueText(p, value);
            edValue->setText(DisplayText(value));
            panelValue_ = value;
        }
    }
    const JsonTreeNode* parent = node ? node->Parent() : nullptr;
    edName->setEnabled(node && parent && parent->Payload().type != JsonArray);
    cmbType->setEnabled(node && parent);
    MarkStrayBytes(edName, panelName_);
    MarkStrayBytes(edValue, panelValue_);
    suppressPanelUpdate_ = false;
}

void JsonNodePanel::cmbTypeChange(int index)
{
    if (suppressPanelUpdate_)
        return;
    LayoutFor(index);
    ApplyPanel(NodePanelSource::Type);
}

void JsonNodePanel::ApplyPanel(NodePanelSource source)
{
    if (suppressPanelUpdate_)
        return;
    NodePanelValues values;
    values.type = cmbType->currentIndex();
    // What the user did not touch keeps its bytes.
    values.name = panelName_ = EncodeEditedText(panelName_, edName->text());
    values.value = panelValue_ = EncodeEditedText(panelValue_, edValue->text());
    values.boolValue = cmbBool->currentIndex() == 1;
    MarkStrayBytes(source == NodePanelSource::Name ? edName : edValue,
                   source == NodePanelSource::Name ? panelName_ : panelValue_);
    apply_(values, source);
}
