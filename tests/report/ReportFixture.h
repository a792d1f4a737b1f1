/*
 * Builds the shared inputs for the report layout tests: a client dataset of clinic visits, a
 * report template in its text stream form, that template encoded as code page 874 bytes, and an
 * event handler that records handler names. A test calls fillVisits to create and fill the
 * dataset, loads listTemplateBytes into a Report, binds the dataset under the pipeline name and
 * prints. The template groups on the clinic field, so fillVisits keeps the rows of each clinic
 * together, in blocks of 20, 25 and 15 for the default 60 rows. A test attaches TestEventHandler
 * to a report, and it then collects handler names across the whole print.
 */
#pragma once
// A hand-written list template (page header, group on clinic with sums, detail
// with a running total, summary, page footer with "page x of y") and a client
// dataset to feed it.

#include <QString>

#include <functional>

#include "platform/data/ClientDataSet.h"
#include "platform/report/ReportGenerator.h"
#include "platform/text/Cp874.h"

namespace reporttest {

// Builds a field definition for createDataSet from a name, type and size; fillVisits gives the
// memo field size 0.
inline FieldDef field(const QString& name, FieldType type, int size)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// 60 visits: clinics "ER" (20 rows), "OPD" (25 rows), "Dental" (15 rows), in that
// order; amount of row i (1-based) is i * 10.
inline void fillVisits(ClientDataSet& ds, int rows = 60)
{
    // Field order here fixes the value order of every record appended below: clinic, hn, name,
    // amount, note.
    FieldList fields;
    fields << field(QStringLiteral("clinic"), FieldType::String, 20);
    fields << field(QStringLiteral("hn"), FieldType::String, 10);
    fields << field(QStringLiteral("name"), FieldType::String, 60);
    fields << field(QStringLiteral("amount"), FieldType::Float, 8);
    fields << field(QStringLiteral("note"), FieldType::Memo, 0);
    // Creates the dataset structure, which appendRecord relies on, so this has to come before the
    // loop.
    ds.createDataSet(fields);
    for (int i = 1; i <= rows; ++i) {
        // Rows 1-20 are ER, 21-45 OPD and the rest Dental; with fewer rows only the leading blocks
        // appear, so rows = 5 gives five ER rows. The amounts sum to 2,100, 8,250 and 7,950 per
        // clinic and 18,300 in all.
        const QString clinic = i <= 20   ? QStringLiteral("ER")
                               : i <= 45 ? QStringLiteral("OPD")
                                         : QStringLiteral("Dental");
        // The hn is i padded with zeros to seven digits (i = 1 gives 0000001), the name is a fixed
        // prefix plus i, the amount is i * 10 as a double and the note is empty, so a memo bound
        // to note prints nothing unless a test sets it.
        ds.appendRecord({clinic, QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), QStringLiteral("ผู้ป่วย %1").arg(i),
                         double(i * 10), QString()});
    }
    // Leaves the cursor on the first record after appending; with rows = 0 there is no record to
    // move to.
    ds.first();
}

// Detail 6 mm, header 15 mm, footer 8 mm, group header and footer 8 mm each.
inline const char* listTemplate()
{
    // Sizes are in thousandths of a millimetre, so 15000 is 15 mm. ClinicTotal and ClinicCount
    // carry ResetGroup and restart at each clinic, while RunningTotal has none and runs over all
    // rows. GrandTotal in the summary band covers every amount. ClinicCount is a count over hn,
    // and the other calcs total amount. The page footer's page-of-pages variable needs the page
    // total before it can print.
    return R"(object ppReport1: TppReport
  AutoStop = False
  DataPipeline = ppDBPipeline
  PrinterSetup.BinName = 'Default'
  PrinterSetup.DocumentName = 'Report'
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.PrinterName = 'Default'
  PrinterSetup.mmMarginBottom = 6350
  PrinterSetup.mmMarginLeft = 6350
  PrinterSetup.mmMarginRight = 6350
  PrinterSetup.mmMarginTop = 6350
  PrinterSetup.mmPaperHeight = 296863
  PrinterSetup.mmPaperWidth = 210079
  PrinterSetup.PaperSize = 9
  Units = utMillimeters
  DeviceType = 'Screen'
  Version = '7.02'
  DataPipelineName = 'ppDBPipeline'
  object ppHeaderBand1: TppHeaderBand
    mmBottomOffset = 0
    mmHeight = 15000
    mmPrintPosition = 0
    object ppLabel1: TppLabel
      UserName = 'Title'
      Caption = 'รายชื่อผู้ป่วย'
      Font.Charset = THAI_CHARSET
      Font.Color = clBlack
      Font.Name = 'Angsana New'
      Font.Size = 20
      Font.Style = [fsBold]
      Transparent = True
      mmHeight = 9000
      mmLeft = 0
      mmTop = 2000
      mmWidth = 120000
      BandType = 0
    end
  end
  object ppDetailBand1: TppDetailBand
    mmBottomOffset = 0
    mmHeight = 6000
    mmPrintPosition = 0
    object ppDBText1: TppDBText
      UserName = 'HN'
      DataField = 'hn'
      DataPipeline = ppDBPipeline
      Font.Charset = THAI_CHARSET
      Font.Color = clBlack
      Font.Name = 'Tahoma'
      Font.Size = 10
      Font.Style = []
      Transparent = True
      mmHeight = 5000
      mmLeft = 2000
      mmTop = 500
      mmWidth = 25000
      BandType = 4
      DataPipelineName = 'ppDBPipeline'
    end
    object ppDBText2: TppDBText
      UserName = 'PatientName'
      DataField = 'name'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 30000
      mmTop = 500
      mmWidth = 70000
      BandType = 4
      DataPipelineName = 'ppDBPipeline'
    end
    object ppDBText3: TppDBText
      UserName = 'Amount'
      Alignment = taRightJustify
      DataField = 'amount'
      DataPipeline = ppDBPipeline
      DisplayFormat = '#,0.00'
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 110000
      mmTop = 500
      mmWidth = 30000
      BandType = 4
      DataPipelineName = 'ppDBPipeline'
    end
    object ppDBCalc1: TppDBCalc
      UserName = 'RunningTotal'
      Alignment = taRightJustify
      DataField = 'amount'
      DataPipeline = ppDBPipeline
      DisplayFormat = '#,0'
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 150000
      mmTop = 500
      mmWidth = 30000
      BandType = 4
      DataPipelineName = 'ppDBPipeline'
    end
  end
  object ppFooterBand1: TppFooterBand
    mmBottomOffset = 0
    mmHeight = 8000
    mmPrintPosition = 0
    object ppSystemVariable1: TppSystemVariable
      UserName = 'PageOf'
      VarType = vtPageSetDesc
      Font.Name = 'Tahoma'
      Font.Size = 8
      mmHeight = 4000
      mmLeft = 150000
      mmTop = 2000
      mmWidth = 40000
      BandType = 8
    end
  end
  object ppSummaryBand1: TppSummaryBand
    mmBottomOffset = 0
    mmHeight = 10000
    mmPrintPosition = 0
    object ppDBCalc2: TppDBCalc
      UserName = 'GrandTotal'
      DataField = 'amount'
      DataPipeline = ppDBPipeline
      DisplayFormat = '#,0.00'
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 110000
      mmTop = 2000
      mmWidth = 30000
      BandType = 7
      DataPipelineName = 'ppDBPipeline'
    end
  end
  object ppGroup1: TppGroup
    BreakName = 'clinic'
    DataPipeline = ppDBPipeline
    OutlineSettings.CreateNode = True
    UserName = 'Group1'
    mmNewColumnThreshold = 0
    mmNewPageThreshold = 0
    DataPipelineName = 'ppDBPipeline'
    object ppGroupHeaderBand1: TppGroupHeaderBand
      mmBottomOffset = 0
      mmHeight = 8000
      mmPrintPosition = 0
      object ppDBText4: TppDBText
        UserName = 'ClinicHeader'
        DataField = 'clinic'
        DataPipeline = ppDBPipeline
        Font.Name = 'Tahoma'
        Font.Size = 12
        Font.Style = [fsBold]
        mmHeight = 6000
        mmLeft = 0
        mmTop = 1000
        mmWidth = 60000
        BandType = 3
        GroupNo = 0
        DataPipelineName = 'ppDBPipeline'
      end
    end
    object ppGroupFooterBand1: TppGroupFooterBand
      mmBottomOffset = 0
      mmHeight = 8000
      mmPrintPosition = 0
      object ppDBCalc3: TppDBCalc
        UserName = 'ClinicTotal'
        DataField = 'amount'
        DataPipeline = ppDBPipeline
        DisplayFormat = '#,0.00'
        ResetGroup = ppGroup1
        Font.Name = 'Tahoma'
        Font.Size = 10
        mmHeight = 5000
        mmLeft = 110000
        mmTop = 1000
        mmWidth = 30000
        BandType = 5
        GroupNo = 0
        DataPipelineName = 'ppDBPipeline'
      end
      object ppDBCalc4: TppDBCalc
        UserName = 'ClinicCount'
        DBCalcType = dcCount
        DataField = 'hn'
        DataPipeline = ppDBPipeline
        ResetGroup = ppGroup1
        Font.Name = 'Tahoma'
        Font.Size = 10
        mmHeight = 5000
        mmLeft = 60000
        mmTop = 1000
        mmWidth = 30000
        BandType = 5
        GroupNo = 0
        DataPipelineName = 'ppDBPipeline'
      end
    end
  end
  object ppParameterList1: TppParameterList
  end
end
)";
}

// The template as a stored blob holds it: text form in code page 874.
inline QByteArray listTemplateBytes() { return Cp874::encode(QString::fromUtf8(listTemplate())); }

// Stands in for the template's code: runs test code for each event and notes the handler
// names asked for.
struct TestEventHandler : report::ReportEventHandler {
    // Test code that runs for each event after its handler name has been recorded; if it is left
    // empty, only names are collected.
    std::function<void(report::ReportEvent&)> onEvent;
    // Every handler name asked for during printing, in order and with repeats, so tests check
    // membership with contains.
    QStringList handlers;
    // Records e.handler before calling onEvent, so the name is noted even when onEvent is unset.
    void handle(report::ReportEvent& e) override
    {
        handlers.append(e.handler);
        if (onEvent) onEvent(e);
    }
};

}  // namespace reporttest
