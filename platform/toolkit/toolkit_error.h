#pragma once

#include <QString>
#include <stdexcept>

namespace talven::toolkit {

// A failure raised by a toolkit member, with the description text that message boxes show.
class ToolkitError : public std::runtime_error {
public:
    ToolkitError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number),
          description_(description) {}
    int Number() const { return number_; }
    const QString& Description() const { return description_; }

private:
    int number_;
    QString description_;
};

} // namespace talven::toolkit
