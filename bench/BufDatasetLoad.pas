{ Free Pascal's TBufDataset reading an XML data packet, for comparison with
  our loader: prints the rows read and the seconds the load took. }
program BufDatasetLoad;
{$mode objfpc}{$H+}
uses SysUtils, DB, BufDataset, XMLDatapacketReader;
var
  Table: TBufDataset;
  Start: QWord;
begin
  Table := TBufDataset.Create(nil);
  try
    Start := GetTickCount64;
    Table.LoadFromFile(ParamStr(1), dfXML);
    Table.Open;
    WriteLn(Table.RecordCount, ' ', (GetTickCount64 - Start) / 1000:0:4);
  finally
    Table.Free;
  end;
end.
