// A small directory in a temporary data folder: the tables made by a first
// opening, rows written straight into the files, then opened as the program
// opens them.
#pragma once

#include <initializer_list>
#include <memory>

#include "data/data_module.h"
#include "data/data_fixture.h"

namespace urbis::directory::testing {

class DirectoryFolder : public data::testing::DataFolder {
protected:
    void SetUp() override {
        DataFolder::SetUp();
        MakeMain();
        data::TDM first;
        ASSERT_TRUE(Open(first)) << first.LastError().toStdString();
    }
    // Writes rows into the main or the user database; the next Reopen sees them.
    void Main(std::initializer_list<const char*> statements) { data::testing::Sql(MainPath(), statements); }
    void User(std::initializer_list<const char*> statements) { data::testing::Sql(UserPath(), statements); }
    data::TDM& Reopen() {
        dm.reset();
        dm = std::make_unique<data::TDM>();
        EXPECT_TRUE(Open(*dm)) << dm->LastError().toStdString();
        return *dm;
    }
    std::unique_ptr<data::TDM> dm;
};

}  // namespace urbis::directory::testing
