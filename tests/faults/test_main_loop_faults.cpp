// The program's main loop when the score server misbehaves: the
// registration dialog ends in its retry caption, the best score is kept,
// and once the player cancels, the game goes on as before.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/app_state.h"
#include "desktop/application_fixture.h"
#include "desktop/model_dialog.h"
#include "desktop/online_services.h"
#include "desktop/registration_dialog.h"
#include "engine/guarded_counter.h"
#include "fault_http_server.h"
#include "game/game.h"

namespace quenby {
namespace {

using testing::ServerFault;

class MainLoopFaultTest : public test::ApplicationFixture {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::FaultHttpServer;
        ::setenv("QUENBY_SCORE_SERVER", ("127.0.0.1:" + std::to_string(server_->port())).c_str(),
                 1);
        ::setenv("QUENBY_CONNECT_TIMEOUT_MS", "1000", 1);
        ::setenv("QUENBY_REQUEST_TIMEOUT_MS", "2000", 1);
        ::setenv("QUENBY_PORTAL_HOST", "portal.test", 1);
        ::setenv("QUENBY_REDIRECT_HOST", "redirect.test", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        // No browser is started from these tests.
        ::setenv("PATH", "/nonexistent", 1);
    }
    static void TearDownTestSuite() { delete server_; }

    void SetUp() override {
        startApplication();
        // The program reads the score server from the environment this suite set.
        ASSERT_EQ(application_->online().net().settings.scoreServer.port, server_->port());
    }

    // Runs passes of the main loop with the clock moving on one tick each.
    void runPasses(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(40);
            application_->runPass();
        }
    }

    static testing::FaultHttpServer* server_;
};

testing::FaultHttpServer* MainLoopFaultTest::server_ = nullptr;

TEST_F(MainLoopFaultTest, RegistrationFailsSafelyAndTheGameGoesOn) {
    const ServerFault faults[] = {ServerFault::Silent, ServerFault::CloseMidAnswer,
                                  ServerFault::GarbageBody};
    for (ServerFault fault : faults) {
        server_->setFault(fault);
        state().bestScore.set(kCounterBias + 120);
        state().registerRequested = true;
        const int requestsBefore = server_->requestsRead();

        // The player sends, then cancels once the retry caption shows.
        bool sent = false;
        QString finalCaption;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            auto* dialog = ModelDialog::ofResource(QApplication::activeModalWidget(),
                                                   RegistrationModel::kResourceId);
            if (!dialog) return;
            if (!sent) {
                sent = true;
                dialog->controlAs<QLineEdit>(RegistrationModel::kUserId)
                    ->setText("anna@example.se");
                dialog->controlAs<QLineEdit>(RegistrationModel::kPasswordId)->setText("hemligt1");
                QTest::mouseClick(dialog->controlAs<QPushButton>(RegistrationModel::kOkId),
                                  Qt::LeftButton);
                return;
            }
            finalCaption = dialog->controlAs<QPushButton>(RegistrationModel::kOkId)->text();
            dialog->reject();
        });
        player.start(20);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        limit.start(60000);
        runPasses(1);
        player.stop();

        EXPECT_TRUE(sent) << int(fault);
        EXPECT_EQ(finalCaption, QString::fromUtf8("Försök igen")) << int(fault);
        EXPECT_EQ(server_->requestsRead(), requestsBefore + 1) << int(fault);
        EXPECT_EQ(state().bestScore.value(), 120) << int(fault);
        EXPECT_FALSE(state().registerRequested);

        // The loop runs on: every pass runs its tick.
        const std::uint32_t ticks = application_->game()->tickCount();
        runPasses(25);
        EXPECT_GE(application_->game()->tickCount(), ticks + 25) << int(fault);
    }
}

}  // namespace
}  // namespace quenby
