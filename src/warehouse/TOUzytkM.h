#pragma once
// The warehouse picker TOUzytkM ("Dostępne Firmy" over Maguzytk.db): the shared
// picker fed from the warehouse working context and written back into it.
#include "shared/CompanyPicker.h"

namespace qz::warehouse {

class TOUzytkM : public qz::shared::CompanyPicker {
    Q_OBJECT
public:
    explicit TOUzytkM(QWidget* parent = nullptr);

protected:
    void Closed() override;
};

// The address of the help topic on warehouses.
extern const char* const WarehouseHelpUrl;

}  // namespace qz::warehouse
