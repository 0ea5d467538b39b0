#pragma once

#include "jsondoc/JsonTreeCommands.h"

#include <QWidget>

#include <functional>
#include <string>

class JsonTreeNode;
class QComboBox;
class QLabel;
class QLineEdit;

// The panel beside the editor's tree: type, name and value of the selected node. What the user
// changes there goes to apply at once, with the panel's values and the control that changed.
class JsonNodePanel final : public QWidget
{
    Q_OBJECT
public:
    using Apply = std::function<void(const NodePanelValues& values, NodePanelSource source)>;
    JsonNodePanel(Apply apply, QWidget* parent);

    // Shows node (nullptr: none) without applying anything.
    void Fill(const JsonTreeNode* node);

private:
    void LayoutFor(int type);
    void ApplyPanel(NodePanelSource source);
    void cmbTypeChange(int index);

    Apply apply_;
    QLabel* lblType;
    QComboBox* cmbType;
    QLabel* lblName;
    QLineEdit* edName;
    QLabel* lblValue;
    QLineEdit* edValue;
    QComboBox* cmbBool;
    // Set while the panel is filled from the selected node, so that filling applies nothing.
    bool suppressPanelUpdate_ = true;
    // The bytes of the name and value fields as last filled or applied.
    std::string panelName_;
    std::string panelValue_;
};
