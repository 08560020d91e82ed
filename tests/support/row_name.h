// Names each row of a parameterised test after its `name` field, so that test lists and failure
// reports say which row it is rather than dump its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};
