/*
 * Runs a throwaway PostgreSQL server for tests in a temporary folder, reached through a Unix
 * socket there and not over TCP. The constructor finds the programs, makes the folder, runs initdb
 * and starts the server; a step that fails sets problem_ and ends the setup. The server programs
 * go through runTool, which switches to an unprivileged user when the tests run as root, because
 * PostgreSQL refuses to run as root. running_ decides what start, stop, freeze and createDatabase
 * may do.
 */
#include "support/postgres_cluster.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace quenby::testing {

namespace {

constexpr const char* kUser = "portal";
constexpr const char* kUnprivileged = "nobody";

// The newest server's programs of Debian's postgresql packages.
std::filesystem::path serverBinaries() {
    std::filesystem::path best;
    // With the error code, a missing folder gives an empty loop instead of an exception, and so an
    // empty path.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        std::filesystem::path bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && bin > best) best = bin;
    }
    return best;
}

// Clusters whose test program died without stopping them (killed at a
// timeout): their owner's process id is gone. Stopped and removed, so
// servers do not pile up on the machine.
void removeAbandonedClusters() {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        if (!entry.path().filename().string().starts_with("quenby-pg-")) continue;
        std::ifstream owner(entry.path() / "owner.pid");
        pid_t pid = 0;
        // Signal 0 only asks whether the process exists. ESRCH alone means it is gone; any other
        // error leaves the folder be, as does an owner file that cannot be read.
        if (!(owner >> pid) || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::ifstream server(entry.path() / "data" / "postmaster.pid");
        pid_t postmaster = 0;
        if (server >> postmaster && postmaster > 0) {
            // Only the cluster's own server, not a process that took its id.
            std::ifstream command("/proc/" + std::to_string(postmaster) + "/cmdline");
            std::string name;
            // Arguments in cmdline end with a zero byte, so this reads the program name alone.
            std::getline(command, name, '\0');
            // SIGQUIT is PostgreSQL's immediate shutdown, which is enough for data about to be
            // deleted.
            if (name.find("postgres") != std::string::npos) ::kill(postmaster, SIGQUIT);
        }
        std::filesystem::remove_all(entry.path(), error);
    }
}

// Names go unescaped into the URL, so only characters that need no escaping pass. The length stays
// below PostgreSQL's limit of 63 bytes.
bool validName(const std::string& name) {
    return !name.empty() && name.size() < 60 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

PostgresCluster::PostgresCluster() {
    binaries_ = serverBinaries();
    if (binaries_.empty()) {
        problem_ = "no PostgreSQL server under /usr/lib/postgresql (install postgresql)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quenby-pg-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own buffer.
    if (::mkdtemp(pattern.data()) == nullptr) {
        problem_ = "no temporary folder";
        return;
    }
    // Set only once the folder exists: start and the destructor take an empty path to mean there
    // is nothing to work on.
    folder_ = pattern;
    // This cluster's own folder has no owner.pid yet, so the sweep passes over it.
    removeAbandonedClusters();
    std::ofstream(folder_ / "owner.pid") << ::getpid() << "\n";
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kUnprivileged);
        // initdb and the server will run as this user, and the mode 0700 set below shuts out other
        // ordinary users.
        if (user == nullptr || ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            problem_ = "cannot hand the folder to the user nobody";
            return;
        }
    }
    ::chmod(folder_.c_str(), 0700);
    std::string data = (folder_ / "data").string();
    if (runTool("initdb", {"-D", data, "-U", kUser, "-A", "trust", "--no-locale", "-E", "UTF8",
                           "--no-sync"}) != 0) {
        problem_ = "initdb failed: see " + (folder_ / "log").string();
        return;
    }
    start();
}

bool PostgresCluster::start() {
    if (running_ || folder_.empty()) return running_;
    // Small: many test programs may each run one at the same time.
    std::string options = "-c listen_addresses='' -c shared_buffers=8MB -c max_connections=20 -k " +
                          folder_.string() + " -F";
    // With -w, pg_ctl returns once the server accepts connections or 60 seconds have passed. The
    // -F in the options turns off fsync, which disposable data does not need.
    if (runTool("pg_ctl", {"-D", (folder_ / "data").string(), "-o", options, "-l",
                           (folder_ / "server.log").string(), "-w", "-t", "60", "start"}) != 0) {
        problem_ = "pg_ctl start failed: see " + (folder_ / "server.log").string();
        return false;
    }
    running_ = true;
    return true;
}

bool PostgresCluster::stop() {
    if (!running_) return true;
    // Fast mode ends open sessions instead of waiting for them. On failure running_ stays true, so
    // the destructor tries again.
    if (runTool("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "fast", "-w", "stop"}) != 0) {
        return false;
    }
    running_ = false;
    return true;
}

// Stops or resumes the server's processes without ending them, so connections stay open but go
// unanswered while frozen. The postmaster is signalled first: once stopped, it cannot fork a child
// that the walk through /proc would miss.
bool PostgresCluster::freeze(bool frozen) {
    std::ifstream server(folder_ / "data" / "postmaster.pid");
    pid_t postmaster = 0;
    if (!running_ || !(server >> postmaster) || postmaster <= 0) return false;
    const int signal = frozen ? SIGSTOP : SIGCONT;
    if (::kill(postmaster, signal) != 0) return false;
    // Its children: the backends and the background processes.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // From "812 (postgres: x y) S 790 ..." this leaves " S 790 ...", so state is S and parent
        // is 790.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == postmaster) {
            ::kill(std::stoi(entry.path().filename().string()), signal);
        }
    }
    return true;
}

PostgresCluster::~PostgresCluster() {
    if (running_) {
        // A frozen server would not hear the stop.
        freeze(false);
        // Immediate mode skips the orderly shutdown, as the data is removed next.
        runTool("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "immediate", "-w", "stop"});
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// Runs one server program to its end and gives its exit code, or -1 when it could not be started
// or was ended by a signal.
int PostgresCluster::runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    if (::geteuid() == 0) argv = {"/usr/sbin/runuser", "-u", kUnprivileged, "--"};
    argv.push_back((binaries_ / tool).string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // These point into the strings of argv, which must not change or move until the spawn.
    for (std::string& text : argv) pointers.push_back(text.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = (folder_ / "log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Has to follow the open above, so that errors land in the same log as normal output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The tools run in the folder, which the unprivileged user can enter.
    pid_t pid = -1;
    std::string cwd = std::filesystem::current_path().string();
    // The child inherits the working directory, so it is changed just for the spawn and then put
    // back.
    std::filesystem::current_path(folder_);
    int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    std::filesystem::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PostgresCluster::url(const std::string& database) const {
    // A host that starts with a slash is read by libpq as the folder of the server's socket.
    return "postgresql:///" + database + "?host=" + folder_.string() + "&user=" + kUser;
}

std::string PostgresCluster::createDatabase(const std::string& name) {
    if (!running_ || !validName(name)) return {};
    if (runTool("createdb", {"-h", folder_.string(), "-U", kUser, name}) != 0) return {};
    return url(name);
}

// The cluster is made on the first call, so a test program that never asks for it starts no
// server.
PostgresCluster& PostgresCluster::shared() {
    // Destroyed at exit, which stops the server and removes its folder.
    static PostgresCluster cluster;
    return cluster;
}

}  // namespace quenby::testing
