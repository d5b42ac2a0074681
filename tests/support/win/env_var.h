// Sets an environment variable of the test process for a test and restores
// it afterwards.
#pragma once

#include <string>

namespace sfx::test {

class EnvVar {
public:
    EnvVar(const char* name, const char* value);  // nullptr removes it
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace sfx::test
