#pragma once
// One product of the supplies catalogue (psd_product). A new product's id comes from the key
// counter "psd_product_id", moved past the largest stored id, when it is saved.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

class TProductEditLogic {
public:
    TProductEditLogic();
    ClientDataSet& product() { return m_product; }
    // The product groups (id, name) of the group box, by id.
    static DataPacket groupItems();
    // 0 starts a new product.
    void open(int productId);
    bool isNew() const { return m_new; }
    std::optional<ValidationProblem> validate() const;
    void save();
    void remove();
    void discard();

private:
    ClientDataSet m_product;
    bool m_new = false;
};
