// The shared helper-attribute rules, through the extractor derives.
use zelk_macros::FromRequest;

#[derive(FromRequest)]
#[from_request]
struct Bare;

#[derive(FromRequest)]
#[from_request = "x"]
struct NameValue;

#[derive(FromRequest)]
#[from_request(via)]
struct KeywordAtEnd;

#[derive(FromRequest)]
#[from_request(via = Json)]
struct KeywordWithoutParens;

#[derive(FromRequest)]
#[from_request(via[Json])]
struct KeywordWithBrackets;

#[derive(FromRequest)]
#[from_request(via(Json Extra))]
struct TokenAfterValue;

#[derive(FromRequest)]
#[from_request(via(Json), via(Form))]
struct RepeatedInOneAttribute;

#[derive(FromRequest)]
#[from_request(via(Json))]
#[from_request(rejection(MyRejection), via(Form))]
struct RepeatedAcrossAttributes;

#[derive(FromRequest)]
#[from_request(via(Json),, rejection(MyRejection))]
struct DoubleComma;

#[derive(FromRequest)]
#[from_request(unknown(Json))]
struct UnknownKeyword;

#[derive(FromRequest)]
#[from_request(via(Json))]
#[from_request(state(A), state(B))]
#[from_request(state(C))]
struct FirstErrorOnly;

#[derive(FromRequest)]
struct FieldAttribute {
    #[from_request(rejection(MyRejection))]
    field: String,
}

fn main() {}
