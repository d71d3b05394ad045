#[derive(FromRef)]
pub struct FieldError {
    #[from_ref(foo)]
    pub value: u8,
}
