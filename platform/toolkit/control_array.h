#pragma once

#include "platform/toolkit/toolkit_error.h"

#include <map>
#include <set>

namespace talven::toolkit {

// A control array: element 0 comes from the layout, further elements are loaded at run time.
// A loaded element is made in element 0's container, takes element 0's properties and starts
// hidden. Elements live as long as their container.
template <class Control> class ControlArray {
public:
    // An element of the layout (design time), which Unload leaves alone.
    void setElement(int index, Control* control) {
        elements_[index] = control;
        designTime_.insert(index);
    }

    Control* operator()(int index) const {
        const auto it = elements_.find(index);
        if (it == elements_.end()) {
            throw ToolkitError(
                340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        }
        return it->second;
    }

    void Load(int index) {
        if (elements_.count(index) != 0) {
            throw ToolkitError(360, QStringLiteral("Object already loaded"));
        }
        Control* first = (*this)(LBound());
        auto* control = new Control(first->parentWidget());
        control->copyPropertiesFrom(*first);
        const QString name = first->objectName();
        control->setObjectName(name.left(name.indexOf(QLatin1Char('('))) +
                               QStringLiteral("(%1)").arg(index));
        control->setVisible(false);
        elements_[index] = control;
    }

    // Removes an element loaded at run time, and its control.
    void Unload(int index) {
        Control* control = (*this)(index);
        if (designTime_.count(index) != 0) {
            throw ToolkitError(362, QStringLiteral("Can't unload controls created at design time"));
        }
        elements_.erase(index);
        delete control;
    }

    // Removes every element loaded at run time.
    void UnloadLoaded() {
        for (auto it = elements_.begin(); it != elements_.end();) {
            if (designTime_.count(it->first) == 0) {
                delete it->second;
                it = elements_.erase(it);
            } else {
                ++it;
            }
        }
    }

    int LBound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
    int UBound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }
    int Count() const { return int(elements_.size()); }

private:
    std::map<int, Control*> elements_;
    std::set<int> designTime_;
};

} // namespace talven::toolkit
