#pragma once
// The JPK_MAG input the tests write their files from: the sample company WZOR
// (its data under `mag`) for January 2019, with the subject's data filled in.
#include <filesystem>
#include <string>

#include "warehouse/MagJpk.h"

namespace qz::test {

inline qz::warehouse::JpkMagInput JpkMagSample(const std::filesystem::path& mag, const std::string& warehouseName) {
    qz::warehouse::JpkMagInput in;
    in.companyDataPath = (mag / "WZOR").string();
    in.paramFolderPath = (mag / "-PARAM-").string();
    in.companySymbol = "WZOR";
    in.warehouseName = warehouseName;
    in.subject.nip = "5260250274";
    in.subject.fullName = "Firma Testowa";
    in.subject.taxOffice = "1206";
    in.subject.province = "MAŁOPOLSKIE";
    in.subject.district = "tatrzański";
    in.subject.commune = "Zakopane";
    in.subject.houseNo = "5";
    in.subject.town = "Zakopane";
    in.subject.postcode = "34-500";
    in.subject.postOffice = "Zakopane";
    in.dateFrom = "2019-01-01";
    in.dateTo = "2019-01-31";
    in.currentYear = 2019;
    in.purpose = 2;
    in.timestamp = "2019-02-10T12:00:00";
    return in;
}

}  // namespace qz::test
