#include "core/logging/KvLogger.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Captures what is written to std::cout while it lives.
class CoutCapture {
public:
    CoutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf *m_old;
};

void switchOffLikeStartUp()
{
    KvLogger::setLevel(30);
    KvLogger::setEnabled(false, 0);
    KvLogger::setToFile(false, 0);
    KvLogger::setToStandardOutput(false, 0);
}

TEST(KvLogger, SwitchedOffAtStartWritesNothing)
{
    switchOffLikeStartUp();
    CoutCapture cap;
    KvLogger::info("should not appear");
    KvLogger::setLevel(20);
    EXPECT_EQ(std::string(), cap.text());
}

TEST(KvLogger, PerLevelSwitchesReachTheLibrary)
{
    switchOffLikeStartUp();
    KvLogger::setEnabled(true, KvLogger::Info);
    KvLogger::setToStandardOutput(true, KvLogger::Info);
    {
        CoutCapture cap;
        KvLogger::info("visible record");
        EXPECT_NE(std::string::npos, cap.text().find("visible record"));
    }
    // Warning level stays off: setLevel(30) writes its empty record nowhere.
    {
        CoutCapture cap;
        KvLogger::setLevel(30);
        EXPECT_EQ(std::string(), cap.text());
    }
    // Code 0 switches every level again.
    KvLogger::setEnabled(false, 0);
    {
        CoutCapture cap;
        KvLogger::info("hidden again");
        EXPECT_EQ(std::string(), cap.text());
    }
    switchOffLikeStartUp();
}

TEST(KvLogger, FatalRecordDoesNotEndTheProgram)
{
    switchOffLikeStartUp();
    KvLogger::setLevel(KvLogger::Fatal);
    SUCCEED();
}

} // namespace
