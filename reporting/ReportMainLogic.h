#pragma once
// The end-user report menu without windows: the template modules, the templates of one
// module or of a search among the hospital's own ("CUSTOM-") templates, and sending a
// template to the central store of the remote data service.
#include "platform/data/ClientDataSet.h"

#include <QString>

class TReportMainLogic {
public:
    ClientDataSet ReportModuleCDS;  // module
    ClientDataSet ReportCDS;        // name, last_update

    // The list queries never fail in the user's face: on an error the list stays empty.
    void loadModules();
    void loadTemplates(const QString& module);
    // The templates whose name begins "CUSTOM-" and holds the typed text; "%" and "_" in the
    // text match themselves.
    void search(const QString& text);
    // The current template's name ("" when the list is empty).
    QString currentName() const;

    // Copies the template into `pcu_report` on the central service (its row by name, or a
    // new one keyed by the service's counter 'pcu_report_id'); returns the row's key.
    // DataError when the template is gone or the service refuses the row.
    int sendToDatacenter(const QString& name);

private:
    void loadList(ClientDataSet& target, const QString& sql, const QVariantList& params = {});
};
