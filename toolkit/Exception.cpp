/*
 * Builds the Japanese texts carried by the error classes. Constructors and the static makers pass
 * a finished UTF-8 string to the base class. Where a resource, path, key or value is named, Format
 * first converts that ANSI name and puts it into the pattern.
 */
#include "toolkit/Exception.h"

namespace setup {
namespace {

// Fills the one "%s" of a message pattern.
std::string Format(std::string_view pattern, const AnsiString& ansiArgument) {
    // The pattern must contain "%s", since both cuts below are measured from its position. The
    // argument goes in after the search, so a "%s" inside a file or key name stays plain text.
    const auto at = pattern.find("%s");
    std::string out(pattern.substr(0, at));
    out += AnsiToUtf8(ansiArgument);
    out += pattern.substr(at + 2);
    return out;
}

}  // namespace

ERangeError::ERangeError() : Exception("範囲チェックエラー") {}

EResNotFound::EResNotFound(const AnsiString& resourceName)
    : Exception(Format("%s リソースが見つかりません", resourceName)) {}

EStreamError EStreamError::OutOfMemory() {
    return EStreamError("メモリストリームの拡大中にメモリが足りなくなりました");
}

EFCreateError::EFCreateError(const AnsiString& path)
    : EStreamError(Format("ファイル %s を作成できません", path)) {}

EWriteError::EWriteError() : EStreamError("ストリームへの書き込みエラー") {}

EPayloadDamaged::EPayloadDamaged(const AnsiString& resourceName)
    : Exception(Format("%s リソースのデータが壊れています", resourceName)) {}

ERegistryException ERegistryException::CreateKeyFailed(const AnsiString& keyName) {
    return ERegistryException(Format("キー %s の作成に失敗しました", keyName));
}

ERegistryException ERegistryException::SetValueFailed(const AnsiString& valueName) {
    return ERegistryException(Format("'%s' の設定に失敗しました", valueName));
}

ERegistryException ERegistryException::InvalidDataType(const AnsiString& valueName) {
    return ERegistryException(Format("'%s' のデータ型が不正です", valueName));
}

ERegistryException ERegistryException::GetValueFailed(const AnsiString& valueName) {
    return ERegistryException(Format("'%s' の取得に失敗しました", valueName));
}

ECreateDirectoryError::ECreateDirectoryError() : Exception("ディレクトリを作成できません") {}

}  // namespace setup
