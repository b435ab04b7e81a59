// The registry's errors: the texts the user reads, and that each is an Exception.
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "gamefolder/RegIniFile.h"

namespace setup {
namespace {

TEST(RegistryErrors, MessagesNameTheirKeyOrValue) {
    EXPECT_EQ(ERegistryException::InvalidDataType("GameDir").Message(), "'GameDir' のデータ型が不正です");
    EXPECT_EQ(ERegistryException::CreateKeyFailed("KLDN").Message(), "キー KLDN の作成に失敗しました");
    EXPECT_THROW(throw ERegistryException::GetValueFailed("GameDir"), Exception);
}

}  // namespace
}  // namespace setup
