#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "desktop/application.h"
#include "platform/embedded_resources.h"
#include "support/program_doubles.h"

namespace quenby::test {

// The application on the program's doubles (ProgramDoubles).
class ApplicationFixture : public ::testing::Test, protected ProgramDoubles {
protected:
    // Makes the application on the embedded resources and the devices
    // given (the doubles by default) and starts it.
    void startApplication() { startApplication(system()); }
    void startApplication(const System& devices) {
        setModuleResources(&embeddedResources());
        application_ = std::make_unique<Application>(devices, settings);
        application_->start();
    }
    void TearDown() override { application_.reset(); }
    // The program's shared values (the best score, the dialogs asked for).
    ProgramState& state() { return application_->program().state(); }

    std::unique_ptr<Application> application_;
};

}  // namespace quenby::test
