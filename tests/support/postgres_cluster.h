#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quenby::testing {

// A throwaway PostgreSQL cluster: initdb into a temporary folder and
// pg_ctl start on a Unix socket there (no TCP port), as the user "nobody"
// when the tests run as root (the server refuses to run as root). Stopped
// and removed by the destructor.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool running() const { return running_; }
    // What went wrong when it is not running (the tools' output).
    const std::string& problem() const { return problem_; }

    // Stops the server (its clients are cut off) and starts it again on the
    // same data; true when it is in the state asked for.
    bool stop();
    bool start();
    // Stops (SIGSTOP) or continues (SIGCONT) the server and every process
    // of it: a server that hangs, its connections left open. False when
    // it is not running.
    bool freeze(bool frozen);

    // Makes an empty database of that name (letters, digits and "_") and
    // gives its postgresql:// URL.
    std::string createDatabase(const std::string& name);
    // The URL of a database of the cluster.
    std::string url(const std::string& database) const;

    // The cluster every test program shares: started on first use, stopped
    // at exit.
    static PostgresCluster& shared();

private:
    // Runs one of the server's programs (as the cluster's user); its exit
    // status, its output appended to the log.
    int runTool(const std::string& tool, const std::vector<std::string>& arguments);

    std::filesystem::path folder_;
    std::filesystem::path binaries_;
    std::string problem_;
    bool running_ = false;
};

}  // namespace quenby::testing
