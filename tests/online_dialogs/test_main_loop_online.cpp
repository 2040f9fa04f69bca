#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "app/app_state.h"
#include "desktop/application_fixture.h"
#include "desktop/model_dialog.h"
#include "desktop/registration_dialog.h"
#include "desktop/send_game_dialog.h"
#include "dialog_harness.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {
namespace {

using testing::ServerReply;

// Plays the player's part in modal dialogs: each step waits, on a timer of
// its own (a step may run a nested modal loop), for a modal widget it
// handles. Whatever is still open after the time limit is closed, so a
// broken dialog ends the test instead of hanging it.
class ModalDriver {
public:
    using Step = std::function<bool(QWidget* modal)>;

    explicit ModalDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            auto timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [this, i] { poll(i); });
            timer->start(20);
            timers_.push_back(std::move(timer));
        }
        limit_.setSingleShot(true);
        QObject::connect(&limit_, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    break;
                }
            }
        });
        limit_.start(30000);
    }

    std::size_t done() const { return next_; }

private:
    void poll(std::size_t index) {
        if (index != next_) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        ++next_;
        timers_[index]->stop();
        if (!steps_[index](modal)) --next_;
    }

    std::vector<Step> steps_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    QTimer limit_;
    std::size_t next_ = 0;
};

// Clicks a button of the active message box.
ModalDriver::Step answerBox(QMessageBox::StandardButton button, QString* text = nullptr) {
    return [button, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        if (text) *text = box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
        return true;
    };
}

// The real program's online services: the system context, read from the
// environment at first use, with the system registry under a folder of the
// suite and an xdg-open of the suite's own that writes down its argument.
class MainLoopOnlineTest : public test::ApplicationFixture {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchFolder;
        server_ = new testing::LocalHttpServer;
        std::filesystem::create_directories(folder_->path() / "bin");
        const std::filesystem::path opener = folder_->path() / "bin" / "xdg-open";
        {
            std::ofstream script(opener);
            // Fails slowly while slowFailureFile() exists; otherwise writes
            // down its argument and keeps a copy of a local page.
            script << "#!/bin/sh\n"
                   << "if [ -e '" << slowFailureFile().string() << "' ]; then sleep 2; touch '"
                   << (folder_->path() / "slow-done").string() << "'; exit 1; fi\n"
                   << "printf '%s\\n' \"$1\" >> '" << openedFile().string() << "'\n"
                   << "case \"$1\" in /*) cat \"$1\" > '" << pageCopyFile().string()
                   << "';; esac\n";
        }
        ::chmod(opener.c_str(), 0755);
        std::string path = (folder_->path() / "bin").string() + ":" + std::getenv("PATH");
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_->path() / "config").c_str(), 1);
        ::setenv("QUENBY_SCORE_SERVER", ("127.0.0.1:" + std::to_string(server_->port())).c_str(),
                 1);
        ::setenv("QUENBY_PORTAL_HOST", "portal.test", 1);
        ::setenv("QUENBY_REDIRECT_HOST", "redirect.test", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete folder_;
    }
    static std::filesystem::path openedFile() { return folder_->path() / "opened.txt"; }
    static std::filesystem::path pageCopyFile() { return folder_->path() / "page.html"; }
    static std::filesystem::path slowFailureFile() { return folder_->path() / "slow-failure"; }

    void SetUp() override {
        std::filesystem::remove(openedFile());
        std::filesystem::remove(pageCopyFile());
        std::filesystem::remove(slowFailureFile());
        std::filesystem::remove(folder_->path() / "slow-done");
        startApplication();
        // The program reads the score server from the environment this suite set.
        ASSERT_EQ(application_->online().net().settings.scoreServer.port, server_->port());
    }
    void TearDown() override {
        ApplicationFixture::TearDown();
        tamperFlag = false;
    }

    std::vector<std::string> opened() const {
        std::vector<std::string> lines;
        std::ifstream in(openedFile());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The event loop runs (openers are waited for by its timer) until the
    // web links are idle but for pages left for the browser, or 10 s pass.
    std::vector<std::string> openedOnceDone() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!application_->online().links().hasRunningOpeners()) break;
        }
        return opened();
    }

    static testing::ScratchFolder* folder_;
    static testing::LocalHttpServer* server_;
};

testing::ScratchFolder* MainLoopOnlineTest::folder_ = nullptr;
testing::LocalHttpServer* MainLoopOnlineTest::server_ = nullptr;

TEST_F(MainLoopOnlineTest, RegistersTheBestScoreThroughTheDialog) {
    server_->setReply(ServerReply::answer("0"));
    state().bestScore.set(kCounterBias + 120);
    state().registerRequested = true;
    QString confirmation;
    QString title;
    ModalDriver driver({
        [&title](QWidget* modal) {
            auto* dialog = ModelDialog::ofResource(modal, RegistrationModel::kResourceId);
            if (!dialog) return false;
            title = dialog->windowTitle();
            dialog->controlAs<QLineEdit>(RegistrationModel::kUserId)->setText("anna@x.se");
            dialog->controlAs<QLineEdit>(RegistrationModel::kPasswordId)->setText("hemligt1");
            QTest::mouseClick(dialog->controlAs<QPushButton>(RegistrationModel::kOkId),
                              Qt::LeftButton);
            return true;
        },
        answerBox(QMessageBox::Ok, &confirmation),
    });
    application_->runPass();

    EXPECT_EQ(driver.done(), 2u);
    EXPECT_EQ(title, QString::fromUtf8("Registrera din poäng (120)"));
    EXPECT_TRUE(confirmation.startsWith("Tack! Din"));
    auto requests = server_->requests();
    ASSERT_FALSE(requests.empty());
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : testing::formFields(requests.back().body)) {
        fields[name] =
            name == "f2" ? value : testing::unscramble(value, kScrambleKey).value_or("?");
    }
    EXPECT_EQ(fields["f1"], "anna@x.se");
    EXPECT_EQ(fields["f4"], "120");
    EXPECT_EQ(fields["f2"], "38");
    const std::string identity = computerId().text();
    EXPECT_EQ(fields["fc"], identity);
    EXPECT_EQ(state().bestScore.value(), 0);
    EXPECT_EQ(settings.readString("lastLogin"), "anna@x.se");
    // The page reaches the opener as a private local page that forwards to
    // the personal page.
    std::vector<std::string> pages = openedOnceDone();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("hemligt1"), std::string::npos);
    std::ifstream copy(pageCopyFile());
    std::string page((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_EQ(forwardedAddress(page),
              "http://portal.test/user/default.asp?computerid=" + identity +
                  "&gameid=38&loginname=anna%40x.se&loginpassword=hemligt1&showable=1");
    EXPECT_TRUE(std::filesystem::exists(pages[0]));
    application_->shutdown();
    EXPECT_FALSE(std::filesystem::exists(pages[0]));
    EXPECT_TRUE(std::filesystem::exists(folder_->path() / "config" / "zen-tivo" / "ComputerID"));
    EXPECT_FALSE(state().registerRequested);
}

TEST_F(MainLoopOnlineTest, NoDialogForABestScoreOfZero) {
    state().registerRequested = true;
    std::size_t before = server_->requests().size();
    ModalDriver driver({[](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        return true;
    }});
    application_->runPass();
    EXPECT_EQ(driver.done(), 0u);
    EXPECT_EQ(server_->requests().size(), before);
    EXPECT_FALSE(state().registerRequested);
}

TEST_F(MainLoopOnlineTest, LinkCommandsOpenTheRedirectPages) {
    application_->executeCommand(40010);
    application_->executeCommand(40009);
    application_->executeCommand(40039);
    // The three openers run side by side, so they may finish in any order.
    std::vector<std::string> pages = openedOnceDone();
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "http://redirect.test/redirect.asp?gameid=38&button=client",
                         "http://redirect.test/redirect.asp?gameid=38&button=tarvo",
                         "http://redirect.test/redirect.asp?gameid=38&button=zentivo"}));
}

TEST_F(MainLoopOnlineTest, SendGameCommandRunsTheDialog) {
    QString question;
    ModalDriver driver({
        [](QWidget* modal) {
            auto* dialog = ModelDialog::ofResource(modal, SendGameModel::kResourceId);
            if (!dialog) return false;
            dialog->controlAs<QLineEdit>(SendGameModel::kSenderId)->setText("a b@x.se");
            dialog->controlAs<QLineEdit>(SendGameModel::kRecipientId)->setText("friend@x.se");
            QTest::mouseClick(dialog->controlAs<QPushButton>(SendGameModel::kSendId),
                              Qt::LeftButton);
            return true;
        },
        answerBox(QMessageBox::No, &question),
    });
    application_->executeCommand(40031);
    EXPECT_EQ(driver.done(), 2u);
    EXPECT_EQ(question, QString::fromUtf8("Vill du skicka spelet till fler vänner nu?"));
    EXPECT_EQ(openedOnceDone(),
              std::vector<std::string>{
                  "http://portal.test/sendgamefromgame.asp?computerid=" + computerId().text() +
                  "&gameid=38&from=a%20b%40x.se&to=friend%40x.se"});
}

TEST_F(MainLoopOnlineTest, SlowOpenerNeverHoldsUpTheWindow) {
    // The opener stays in the foreground for 2 s and then fails, and no
    // other browser is there: the command returns at once, the game goes on,
    // and the browser error comes when the opener has failed.
    { std::ofstream(slowFailureFile()) << "on"; }
    QString error;
    ModalDriver driver({answerBox(QMessageBox::Ok, &error)});
    application_->executeCommand(40010);
    EXPECT_FALSE(std::filesystem::exists(folder_->path() / "slow-done"));
    application_->runPass();
    application_->runPass();
    EXPECT_TRUE(application_->online().links().hasRunningOpeners());
    EXPECT_EQ(driver.done(), 0u);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (driver.done() == 0 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(driver.done(), 1u);
    EXPECT_EQ(error, fromWindows1252(translator.translate("[browser_error_body]")));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder_->path() / "slow-done"));
}

TEST_F(MainLoopOnlineTest, TerminationCutsAHangingRegistrationShort) {
    // The server reads the request and never answers; the request would
    // wait 30 s. SIGTERM arrives once the request is under way (after the
    // clock-call count) and the program asks to quit at once.
    server_->setReply(ServerReply::silent());
    const std::size_t before = server_->requests().size();
    state().bestScore.set(kCounterBias + 120);
    state().registerRequested = true;
    ModalDriver driver({[](QWidget* modal) {
        auto* dialog = ModelDialog::ofResource(modal, RegistrationModel::kResourceId);
        if (!dialog) return false;
        dialog->controlAs<QLineEdit>(RegistrationModel::kUserId)->setText("anna@x.se");
        dialog->controlAs<QLineEdit>(RegistrationModel::kPasswordId)->setText("hemligt1");
        QTest::mouseClick(dialog->controlAs<QPushButton>(RegistrationModel::kOkId), Qt::LeftButton);
        return true;
    }});
    std::thread terminator([this, before] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server_->requests().size() == before &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(::getpid(), SIGTERM);
    });
    const auto began = std::chrono::steady_clock::now();
    application_->runPass();
    const auto took = std::chrono::steady_clock::now() - began;
    terminator.join();

    EXPECT_EQ(driver.done(), 1u);
    EXPECT_EQ(server_->requests().size(), before + 1);
    EXPECT_TRUE(application_->window()->quitRequested());
    // The clock-call count takes 3 to 4 s; the hung request no more than the
    // second its abort check needs. A hang detector, far below 30 s.
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_EQ(state().bestScore.value(), 120);
}

}  // namespace
}  // namespace quenby
