#pragma once

#include <QApplication>

namespace quenby::test {

// The toolkit application that the test program's main made.
inline QApplication& qtApplication() {
    return *qApp;
}

}  // namespace quenby::test
